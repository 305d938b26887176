/*
 * Shows a "Data loading" dialog with the file's name, its size, the points loaded and a progress
 * bar. start clears any earlier cancel, fills the labels and shows the window, and setProgress
 * updates the bar and the count, emitting progressShown only while the window is visible. Cancel
 * only sets the flag that cancelRequested reports and disables itself; finish hides the window.
 */
#include "loadwnd.h"

#include "core/numbertext.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TLoadwnd::TLoadwnd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Loadwnd"));
    setWindowTitle(tr("Data loading"));
    // While it shows, the window it reads for takes no input: a second Open
    // or a Run cannot start in the middle of a read.
    setWindowModality(Qt::ApplicationModal);
    // Absolute geometry for every control, so the size is fixed.
    setFixedSize(260, 128);
    Label1 = new QLabel(tr("File: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 244, 16);
    Label2 = new QLabel(tr("Size: "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 28, 244, 16);
    Label3 = new QLabel(tr("Loaded points:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(8, 48, 244, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setGeometry(8, 72, 244, 16);
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(177, 96, 75, 24);
    connect(CancelButton, &QPushButton::clicked, this, &TLoadwnd::reject);
}

QString TLoadwnd::sizeText(qint64 bytes)
{
    // 0 shows just "Size: "; 999999 shows in bytes, and 2500000 is divided by 1e6 to 2.5 and
    // passed to fixedText.
    if (bytes <= 0)
        return tr("Size: ");
    if (bytes < 1000000)
        return tr("Size: %1 bytes").arg(bytes);
    return tr("Size: %1 MB").arg(numtext::fixedText(double(bytes) / 1e6, 1));
}

void TLoadwnd::start(const QString& path, qint64 size)
{
    // A cancel left over from an earlier read must not carry over.
    cancelled_ = false;
    CancelButton->setEnabled(true);
    // A long name is shortened in its middle; the whole path is the tooltip.
    const QString name = QFileInfo(path).fileName();
    const QString prefix = tr("File: ");
    // The name gets the label's width minus the prefix, and is shortened in its middle to fit.
    const int room = Label1->width() - Label1->fontMetrics().horizontalAdvance(prefix);
    Label1->setText(prefix + Label1->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    Label1->setToolTip(QFileInfo(path).absoluteFilePath());
    Label2->setText(sizeText(size));
    setProgress(0, 0);
    show();
    raise();
}

void TLoadwnd::setProgress(int percent, qint64 points)
{
    ProgressBar1->setValue(percent);
    Label3->setText(tr("Loaded points: %1").arg(points));
    // Nothing is emitted while the window is hidden, including the setProgress made by start
    // before show.
    if (isVisible())
        emit progressShown(percent, points);
}

void TLoadwnd::finish() { hide(); }

// Keeps the window open and ends no dialog loop; the reader sees cancelRequested and calls finish.
void TLoadwnd::reject()
{
    cancelled_ = true;
    CancelButton->setEnabled(false);
}
