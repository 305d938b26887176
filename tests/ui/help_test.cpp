/*
 * Checks the program's help window and the manual it shows: F1 in the main window opens the
 * contents, DesktopServices::openHelp maps a request to a page inside the manual folder or falls
 * back to index.html, and the window closes by its buttons and keys. A help window opened from a
 * modal dialog gets that dialog as parent so it stays usable. Pictures shown smaller than their
 * size are scaled smoothly, findManualFolder prefers the installed folder over the one inside bin,
 * and the manual's files are scanned for links that do not resolve and captions that keep an
 * access mark.
 */
#include "testmain.h"

#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "ui/application.h"
#include "ui/helpwindow.h"
#include "ui/platformservices.h"
#include "ui/mainwindow.h"
#include "support/windowcontrols.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

// The manual in the program's own help window: F1 and the help requests of
// the dialogs open it, and the manual's pages hold together.
class HelpTest : public QObject {
    Q_OBJECT

    const QString manual = QStringLiteral(STEPVANE_MANUAL_DIR);
    // Builds a file URL under the manual folder; page(QString()) ends in "/", so appending a page
    // name to it gives that page's URL, as pages() does.
    QUrl page(const QString& name) const { return QUrl::fromLocalFile(manual + QLatin1Char('/') + name); }

private slots:
    void f1OpensTheManualAtItsContents()
    {
        // The program runs on temporary settings, a simulated instrument and scripted prompts,
        // with the desktop services pointed at the real manual.
        QTemporaryDir folder;
        ScriptedPrompts prompts;
        DesktopServices desktop(manual);
        SimulatedInstrument instrument;
        ApplicationSetup setup;
        setup.settingsFolder = folder.path();
        setup.port = &instrument;
        setup.prompts = &prompts;
        setup.platform = &desktop;
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        w.show();
        w.activateWindow();
        // The window must be active for the F1 key to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // No help window exists until help is first asked for.
        QVERIFY(!desktop.helpWindow());

        QTest::keyClick(&w, Qt::Key_F1);
        HelpWindow* help = desktop.helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        // F1 opens the contents page, whose title and text are then checked.
        QCOMPARE(controls(*help).Browser->source(), page(QStringLiteral("index.html")));
        QCOMPARE(controls(*help).Browser->documentTitle(), QStringLiteral("Stepvane manual"));
        QVERIFY(controls(*help).Browser->toPlainText().contains(QStringLiteral("Calibration")));
        QVERIFY(help->windowTitle().contains(QStringLiteral("Stepvane manual")));

        // Following a link, back and contents.
        controls(*help).Browser->setSource(page(QStringLiteral("calibration.html")));
        // After one link is followed, Back is enabled and returns to index.html.
        QVERIFY(controls(*help).BackButton->isEnabled());
        controls(*help).BackButton->click();
        QCOMPARE(controls(*help).Browser->source(), page(QStringLiteral("index.html")));
        controls(*help).Browser->setSource(page(QStringLiteral("files.html")));
        // Contents returns to index.html from any page.
        controls(*help).ContentsButton->click();
        QCOMPARE(controls(*help).Browser->source(), page(QStringLiteral("index.html")));
        controls(*help).CloseButton->click();
        QVERIFY(!help->isVisible());
        w.close();
    }

    void pages_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("contents") << "" << "index.html";
        QTest::newRow("a page") << "calibration.html" << "calibration.html";
        QTest::newRow("a page at an anchor") << "calibration.html#procedure" << "calibration.html#procedure";
        // A request for a file that is not in the manual, such as an old help file path or a path
        // leaving the folder, shows the contents instead.
        QTest::newRow("the old help file") << "/opt/stepvane/stepvane.hlp" << "index.html";
        QTest::newRow("outside the manual") << "../README.md" << "index.html";
    }
    void pages()
    {
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        DesktopServices desktop(manual);
        desktop.openHelp(asked);
        // The shown name is appended to the folder URL, so "calibration.html#procedure" keeps its
        // anchor.
        QCOMPARE(controls(*desktop.helpWindow()).Browser->source(), QUrl(page(QString()).toString() + shown));
    }

    void missingManualSaysWhereItWasLookedFor()
    {
        // With an empty manual folder the window shows a notice instead of a page.
        DesktopServices desktop{QString()};
        desktop.openHelp(QStringLiteral("calibration.html"));
        QVERIFY(controls(*desktop.helpWindow()).Browser->toPlainText().contains(
            QStringLiteral("The manual was not found")));
    }

    // A modal dialog blocks every other window: help opened from one is its child.
    void helpFromAModalDialogCanBeUsed()
    {
        DesktopServices desktop(manual);
        QDialog dialog;
        QWidget* parentSeen = nullptr;
        bool visible = false;
        // The single-shot runs inside exec's event loop, while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&] {
            desktop.openHelp(QStringLiteral("calibration.html"));
            parentSeen = desktop.helpWindow()->parentWidget();
            visible = desktop.helpWindow()->isVisible();
            // Rejecting ends exec so the recorded values can be checked.
            dialog.reject();
        });
        dialog.exec();
        QCOMPARE(parentSeen, &dialog);
        QVERIFY(visible);
        // Although it has a parent, the help window is still its own top-level window.
        QVERIFY(desktop.helpWindow()->isWindow());
    }

    // Esc and Ctrl+W close the help window.
    void keysCloseTheHelp_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void keysCloseTheHelp()
    {
        QFETCH(QKeySequence, key);
        DesktopServices desktop(manual);
        desktop.openHelp(QString());
        HelpWindow* help = desktop.helpWindow();
        // Keys are sent to the browser only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keySequence(controls(*help).Browser, key);
        QVERIFY(!help->isVisible());
    }

    // A picture shown smaller than it is, as the manual's are, is shrunk
    // smoothly once to the size it is shown at: a picture of one-pixel black
    // and white stripes shown at a quarter of its width becomes grey, where
    // shrinking by leaving out pixels keeps it black or white.
    void picturesAreShrunkSmoothly()
    {
        QTemporaryDir folder;
        QImage stripes(400, 100, QImage::Format_RGB32);
        // Even columns are black and odd ones white, each one pixel wide.
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        QVERIFY(stripes.save(folder.filePath(QStringLiteral("stripes.png"))));
        QFile index(folder.filePath(QStringLiteral("index.html")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Width 100 shows the 400 pixel wide picture at a quarter; no height is given.
        index.write("<html><body><p><img src=\"stripes.png\" width=\"100\"></p></body></html>");
        index.close();

        HelpWindow help(folder.path());
        help.showPage(QString());
        const QVariant resource =
            controls(help).Browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("stripes.png")));
        const QImage shown = resource.value<QImage>();
        const qreal ratio = help.devicePixelRatioF();
        // The kept aspect gives 100 by 25, multiplied by the device pixel ratio, e.g. 200 by 50 at
        // ratio 2.
        QCOMPARE(shown.size(), QSize(qRound(100 * ratio), qRound(25 * ratio)));
        const int grey = qGray(shown.pixel(shown.width() / 2, shown.height() / 2));
        // A smooth shrink mixes black and white columns into a mid grey; dropping columns would
        // leave 0 or 255.
        QVERIFY2(grey > 64 && grey < 192, qPrintable(QString::number(grey)));
    }

    void findsTheManual()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        // With no manual folder under bin or beside it the result is empty.
        QCOMPARE(findManualFolder(root.filePath(QStringLiteral("bin"))), QString());
        const QString installed = root.filePath(QStringLiteral("share/stepvane/manual"));
        const QString portable = root.filePath(QStringLiteral("bin/manual"));
        for (const QString& folder : {portable, installed}) {
            QVERIFY(QDir().mkpath(folder));
            // An empty index.html is enough for a folder to count as the manual.
            QFile index(folder + QStringLiteral("/index.html"));
            QVERIFY(index.open(QIODevice::WriteOnly));
        }
        // With both present the installed folder is chosen; after it is removed, the one in bin
        // is.
        QCOMPARE(findManualFolder(root.filePath(QStringLiteral("bin"))), installed);
        QVERIFY(QDir(installed).removeRecursively());
        QCOMPARE(findManualFolder(root.filePath(QStringLiteral("bin"))), portable);
    }

    // Every link and picture of the manual points at a page, an anchor of
    // it or a picture that exists.
    void manualLinksResolve()
    {
        const QDir dir(manual);
        const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        // Captures the value of every href and src attribute written with double quotes.
        const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        QStringList broken;
        for (const QString& name : pages) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = link.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                // External links are not checked.
                if (target.startsWith(QLatin1String("http")) || target.startsWith(QLatin1String("mailto:")))
                    continue;
                QString file = target.section(QLatin1Char('#'), 0, 0);
                const QString anchor = target.section(QLatin1Char('#'), 1);
                // A link of only "#anchor" refers to the page it is in.
                if (file.isEmpty())
                    file = name;
                QFile t(dir.filePath(file));
                if (!t.open(QIODevice::ReadOnly)) {
                    broken << name + QStringLiteral(": ") + target;
                    continue;
                }
                // An anchor counts as present when the target page contains id="anchor" as text.
                if (!anchor.isEmpty() &&
                    !QString::fromUtf8(t.readAll()).contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                    broken << name + QStringLiteral(": ") + target;
            }
        }
        // Broken links are collected rather than failing at the first, so the failure lists them
        // all.
        QCOMPARE(broken, QStringList());
    }

    // Captions in the manual read as the user sees them on screen: without
    // the "&" that marks their access key ("S&lope analysis").
    void captionsWithoutAccessMarks()
    {
        const QDir dir(manual);
        // In the HTML source "&" is written "&amp;", so a quoted text holding "&amp;" followed by
        // a letter is a caption keeping its access mark; the pattern stops at quotes and "<" so a
        // match stays inside one quoted text.
        const QRegularExpression mark(QStringLiteral("\"[^\"<]*&amp;[A-Za-z][^\"<]*\""));
        QStringList found;
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = mark.globalMatch(text); m.hasNext();)
                found << name + QStringLiteral(": ") + m.next().captured(0);
        }
        QCOMPARE(found, QStringList());
    }
};

STEPVANE_TEST(HelpTest)

#include "help_test.moc"
