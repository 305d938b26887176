#include "helpwindow.h"

#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QString findManualFolder(const QString& programFolder)
{
    const QDir program(programFolder);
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
    Browser->setOpenExternalLinks(true);
    if (!manualFolder_.isEmpty())
        Browser->setSearchPaths({manualFolder_});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser, 1);

    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    connect(ContentsButton, &QPushButton::clicked, this, [this] { showPage(QString()); });
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QPushButton::setEnabled);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? tr("Stepvane Help") : tr("Stepvane Help - %1").arg(title));
    });
    resize(720, 640);
    // Shown on a small or scaled screen, it is made to fit, frame included.
    keepFittedToScreen(*this, QSize());
}

void HelpWindow::showPage(const QString& page)
{
    const QString contents = manualFolder_ + QLatin1Char('/') + QLatin1String(ManualContentsPage);
    if (manualFolder_.isEmpty() || !QFileInfo::exists(contents)) {
        Browser->setHtml(tr("<h1>Stepvane Help</h1><p>The manual was not found. Stepvane looks for it in "
                            "<tt>share/stepvane/manual</tt> beside its <tt>bin</tt> folder, as the package "
                            "installs it (<tt>/usr/share/stepvane/manual</tt>), and in a folder "
                            "<tt>manual</tt> beside the program.</p>"));
        return;
    }
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    const QString anchor = page.section(QLatin1Char('#'), 1);
    const QString path = manualFolder_ + QLatin1Char('/') + file;
    QUrl url = QUrl::fromLocalFile(contents);
    if (!file.isEmpty() && !file.contains(QLatin1String("..")) && QFileInfo(path).isFile()) {
        url = QUrl::fromLocalFile(path);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
    }
    Browser->setSource(url);
}
