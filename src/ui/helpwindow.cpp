/*
 * Locates the HTML manual and shows it in a window with a row of buttons above a text browser.
 * showPage splits a page name into a file and an anchor and falls back to the contents page for
 * anything the folder does not hold. Each time the browser loads a page, the title is taken from
 * that page and smoothPictures replaces every picture resource with a copy scaled once to its
 * on-screen size. The back and forward buttons follow the browser's history signals.
 */
#include "helpwindow.h"

#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVBoxLayout>

QString findManualFolder(const QString& programFolder)
{
    const QDir program(programFolder);
    // The installed layout is tried before the portable one, and the first that holds the contents
    // page wins; a program in /usr/bin gives /usr/share/stepvane/manual.
    for (const QString& relative : {QStringLiteral("../share/stepvane/manual"), QStringLiteral("manual")}) {
        const QString folder = QDir::cleanPath(program.absoluteFilePath(relative));
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(ManualContentsPage)))
            return folder;
    }
    return {};
}

HelpWindow::HelpWindow(const QString& manualFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), manualFolder_(manualFolder)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Stepvane Help"));
    // Closing the main window ends the program even while the manual is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    ContentsButton = button("ContentsButton", tr("&Contents"));
    BackButton = button("BackButton", tr("&Back"));
    ForwardButton = button("ForwardButton", tr("&Forward"));
    buttons->addStretch(1);
    CloseButton = button("CloseButton", tr("C&lose"));

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links to outside addresses open in the system's browser, while links between manual pages
    // stay in this browser.
    Browser->setOpenExternalLinks(true);
    if (!manualFolder_.isEmpty())
        Browser->setSearchPaths({manualFolder_});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);

    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    // The empty page name makes showPage load the contents page.
    connect(ContentsButton, &QPushButton::clicked, this, [this] { showPage(QString()); });
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    // Both start disabled because there is no history yet; from then on the browser's history
    // signals drive them.
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QPushButton::setEnabled);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Each new page brings a new document, so the title is read again and its pictures are
    // smoothed again.
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Stepvane Help") : tr("Stepvane Help - %1").arg(title));
        smoothPictures();
    });
    // Esc and Ctrl+W close the manual, as they close other viewers.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // The platform's Close bindings are added only where they differ from Esc and Ctrl+W, because
    // two shortcuts with the same key in one window would be ambiguous and neither would fire.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key))
            keys << key;
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    resize(720, 640);
    // Shown on a small or scaled screen, it is made to fit, frame included.
    keepFittedToScreen(*this, QSize());
}

void HelpWindow::showPage(const QString& page)
{
    const QString contents = manualFolder_ + QLatin1Char('/') + QLatin1String(ManualContentsPage);
    // With no folder or no contents page, a message replaces navigation and no file is loaded.
    if (manualFolder_.isEmpty() || !QFileInfo::exists(contents)) {
        Browser->setHtml(tr("<h1>Stepvane Help</h1><p>The manual was not found. Stepvane looks for it in "
                            "<tt>share/stepvane/manual</tt> beside its <tt>bin</tt> folder, as the package "
                            "installs it (<tt>/usr/share/stepvane/manual</tt>), and in a folder "
                            "<tt>manual</tt> beside the program.</p>"));
        return;
    }
    // "calibration.html#save" gives file "calibration.html" and anchor "save"; without a '#' the
    // anchor is empty.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    const QString anchor = page.section(QLatin1Char('#'), 1);
    const QString path = manualFolder_ + QLatin1Char('/') + file;
    QUrl url = QUrl::fromLocalFile(contents);
    // An empty name, a name containing "..", or one that is not an existing file leaves the url at
    // the contents page.
    if (!file.isEmpty() && !file.contains(QLatin1String("..")) && QFileInfo(path).isFile()) {
        url = QUrl::fromLocalFile(path);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
    }
    Browser->setSource(url);
}

// The manual's pictures are larger than the width the page gives them. The
// text browser would shrink each one at every paint without smoothing,
// which leaves their text ragged; each is shrunk here once, smoothly, to
// the size it is shown at on this screen (the device pixels of its width).
void HelpWindow::smoothPictures()
{
    QTextDocument* document = Browser->document();
    const qreal ratio = devicePixelRatioF();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat picture = format.toImageFormat();
            const QUrl name(picture.name());
            // The smoothed picture is stored under both the resolved URL and the name as written,
            // so the document finds it whichever way it looks the picture up.
            const QUrl resolved = document->baseUrl().resolved(name);
            // The resource may come back as a QImage, a QPixmap or raw bytes, and the three are
            // tried in that order.
            const QVariant resource = document->resource(QTextDocument::ImageResource, name);
            QImage image = resource.value<QImage>();
            if (image.isNull())
                image = resource.value<QPixmap>().toImage();
            if (image.isNull())
                image = QImage::fromData(resource.toByteArray());
            if (image.isNull() || image.width() <= 0)
                continue;
            // With a width of 600 set and a ratio of 1.5, an unset height on a 1200x800 image
            // gives a shown height of 600*800/1200 = 400 and a device size of 900x600.
            const qreal shownWidth =
                picture.width() > 0 ? picture.width() : image.width() / image.devicePixelRatio();
            const qreal shownHeight =
                picture.height() > 0 ? picture.height() : shownWidth * image.height() / image.width();
            const QSize device(qRound(shownWidth * ratio), qRound(shownHeight * ratio));
            // A picture already at its device size is skipped, so running again on the same page
            // does not scale it a second time.
            if (device.isEmpty() || device == image.size())
                continue;
            QImage smooth = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // With the ratio set, the browser paints the picture at its logical size with no
            // further scaling.
            smooth.setDevicePixelRatio(ratio);
            document->addResource(QTextDocument::ImageResource, resolved, smooth);
            document->addResource(QTextDocument::ImageResource, name, smooth);
        }
    }
    Browser->viewport()->update();
}
