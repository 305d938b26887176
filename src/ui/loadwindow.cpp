/*
 * Shows the "Data loading" dialog and runs Open's read through it. readWithLoadWindow calls
 * readPemFile on the calling thread with a progress callback. The callback shows the window only
 * once the read has run for delayMs, then updates it and processes events so Cancel can be
 * clicked. It stops the read by returning false once Cancel or stopping is seen. The window's
 * Cancel only sets a flag and disables itself; finish hides the window.
 */
#include "loadwindow.h"

#include "core/numbertext.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <new>

LoadWindow::LoadWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Loadwnd"));
    setWindowTitle(tr("Data loading"));
    // While it shows, the window it reads for takes no input: a second Open
    // or a Run cannot start in the middle of a read.
    setWindowModality(Qt::ApplicationModal);
    // The controls are placed by absolute geometry, so the size is fixed.
    setFixedSize(260, 128);
    fileLabel = new QLabel(tr("File: "), this);
    fileLabel->setObjectName(QStringLiteral("Label1"));
    fileLabel->setGeometry(8, 8, 244, 16);
    sizeLabel = new QLabel(tr("Size: "), this);
    sizeLabel->setObjectName(QStringLiteral("Label2"));
    sizeLabel->setGeometry(8, 28, 244, 16);
    pointsLabel = new QLabel(tr("Loaded points:"), this);
    pointsLabel->setObjectName(QStringLiteral("Label3"));
    pointsLabel->setGeometry(8, 48, 244, 16);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setRange(0, 100);
    progressBar->setGeometry(8, 72, 244, 16);
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(177, 96, 75, 24);
    connect(CancelButton, &QPushButton::clicked, this, &LoadWindow::reject);
}

QString LoadWindow::sizeText(qint64 bytes)
{
    // An unknown size of 0 shows just "Size: "; 999999 is shown in bytes, and 2500000 is divided
    // by 1e6 to 2.5 and passed to fixedText.
    if (bytes <= 0)
        return tr("Size: ");
    if (bytes < 1000000)
        return tr("Size: %1 bytes").arg(bytes);
    return tr("Size: %1 MB").arg(numtext::fixedText(double(bytes) / 1e6, 1));
}

void LoadWindow::start(const QString& path, qint64 size)
{
    // A cancel from an earlier read must not stop this one.
    cancelled_ = false;
    CancelButton->setEnabled(true);
    // A long name is shortened in its middle; the whole path is the tooltip.
    const QString name = QFileInfo(path).fileName();
    const QString prefix = tr("File: ");
    // The file name gets the label's width left over after the prefix.
    const int room = fileLabel->width() - fileLabel->fontMetrics().horizontalAdvance(prefix);
    fileLabel->setText(prefix + fileLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    fileLabel->setToolTip(QFileInfo(path).absoluteFilePath());
    sizeLabel->setText(sizeText(size));
    setProgress(0, 0);
    show();
    raise();
}

void LoadWindow::setProgress(int percent, qint64 points)
{
    progressBar->setValue(percent);
    pointsLabel->setText(tr("Loaded points: %1").arg(points));
    if (isVisible())
        emit progressShown(percent, points);
}

void LoadWindow::finish() { hide(); }

// Does not hide the window or end a dialog loop; the read sees the flag at its next progress call,
// and readWithLoadWindow then hides the window through finish.
void LoadWindow::reject()
{
    cancelled_ = true;
    CancelButton->setEnabled(false);
}

PemReadStatus readWithLoadWindow(const QString& path, PemReadResult& file, QString* error, LoadWindow* window,
                                 const MonotonicClock& clock, qint64 delayMs,
                                 const std::function<bool()>& stopping)
{
    // Restored once at the end whatever the outcome, including after a memory failure.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The file dialog just closed: the windows show themselves again first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const qint64 started = clock.milliseconds();
    bool shown = false;
    PemReadOptions options;
    options.progress = [&](const PemReadProgress& progress) {
        if (stopping())
            return false;
        // Reads shorter than delayMs never show the window; with a delayMs of 500, a callback at
        // 300 ms shows nothing and one at 600 ms shows it.
        if (!shown && window && clock.milliseconds() - started >= delayMs) {
            window->start(path, progress.fileSize);
            shown = true;
        }
        if (!shown)
            return true;
        window->setProgress(progress.percent, progress.points);
        // Lets the Cancel click arrive; the window is application-modal, so other windows take no
        // input meanwhile.
        QCoreApplication::processEvents();
        return !window->cancelRequested() && !stopping();
    };
    PemReadStatus status = PemReadStatus::Failed;
    try {
        status = readPemFile(path, file, error, options);
    } catch (const std::bad_alloc&) {
        // The partial result is dropped and the status stays Failed; error must not be null here.
        file = PemReadResult();
        *error = QObject::tr("there is not enough memory to hold it");
    }
    if (shown)
        window->finish();
    QApplication::restoreOverrideCursor();
    return status;
}
