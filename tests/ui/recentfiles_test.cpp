/*
 * Tests the Recent files list and the window's frame, both carried in the settings file from one
 * start to the next. The helpers record a short run, save it through Save As with a queued file
 * name, read the full paths held by the Recent files menu's items, and trigger a menu item by its
 * number. Exit followed by fx->start() restarts the program, so the list and the frame are read
 * back from what the previous session wrote. Tests on the frame also write stored values into the
 * file directly.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

// File, Recent files, and the window's place and size: kept in the
// settings file from one start to the next.
class RecentFilesTest : public WindowTest {
    Q_OBJECT

    void measure()
    {
        // A current the parser accepts; four ticks at the default period then store points, so the
        // document has something to save.
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < 4; ++i)
            tickRun(w());
        ui().stopButton->click();
    }
    void saveAs(const QString& path)
    {
        // Save As takes the next file name from the fixture's queued prompt answers instead of
        // showing a file dialog.
        fx->prompts.fileNames = {path};
        ui().saveAsAction->trigger();
    }
    QStringList menuPaths()
    {
        QStringList paths;
        // Each item carries its full path in the action's data, while its visible text adds an
        // accelerator number (see the "&1 " check below).
        for (const QAction* a : ui().recentFilesMenu->actions())
            paths << a->data().toString();
        return paths;
    }
    void chooseRecent(int number)
    {
        // Items are named RecentFile1, RecentFile2 and so on from the top. QVERIFY returns from
        // this helper when the number is not listed, so trigger is never called on null.
        QAction* item = ui().recentFilesMenu->findChild<QAction*>(QStringLiteral("RecentFile%1").arg(number));
        QVERIFY(item);
        item->trigger();
    }

private slots:
    void emptyAtFirstStart()
    {
        QVERIFY(w().recentFiles().isEmpty());
        // With no entries the menu itself is disabled, not only empty.
        QVERIFY(!ui().recentFilesMenu->isEnabled());
    }

    // Saved and opened files, newest first, come back after a restart and open.
    void surviveARestartAndOpen()
    {
        measure();
        const QString a = fx->path("a.pem"), b = fx->path("b.pem");
        saveAs(a);
        // Kept so that reopening a.pem after the restart can be checked against the points it was
        // saved with.
        const qint32 inA = w().document().points().size();
        measure();
        saveAs(b);
        fx->prompts.fileNames = {a};
        ui().openAction->trigger(); // moves a up
        QCOMPARE(w().recentFiles(), (QStringList{a, b}));
        ui().exitAction->trigger();

        // The restart reads the list written at Exit.
        fx->start();
        QCOMPARE(w().recentFiles(), (QStringList{a, b}));
        QCOMPARE(menuPaths(), (QStringList{a, b}));
        QVERIFY(ui().recentFilesMenu->isEnabled());
        // Item 1 is a, the newest entry after the Open above.
        chooseRecent(1);
        QCOMPARE(w().document().points().size(), inA);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [a.pem]"));
    }

    // Eight at most: the oldest drops off, a listed file moves up, not in twice.
    void orderAndLimitOfEight()
    {
        measure();
        QStringList saved;
        for (int i = 1; i <= 9; ++i) {
            // prepend keeps `saved` newest first: after nine saves, saved[0] is run9 and saved[8]
            // is run1, which is the one that drops off a list of eight.
            saved.prepend(fx->path(QStringLiteral("run%1.pem").arg(i)));
            saveAs(saved.first());
        }
        QCOMPARE(w().recentFiles(), saved.mid(0, 8));
        // Item 8 is saved[7] (run2), the oldest still listed. Choosing it moves it to the front
        // and shifts the other seven down by one.
        chooseRecent(8); // run2
        const QStringList expected{saved[7], saved[0], saved[1], saved[2], saved[3], saved[4], saved[5], saved[6]};
        QCOMPARE(w().recentFiles(), expected);
        QCOMPARE(menuPaths(), expected);
        // The text is "&" plus the position plus a space, then the full path.
        QCOMPARE(ui().recentFilesMenu->actions().first()->text(), "&1 " + saved[7]);
    }

    // A file gone since gives Open's error and changes nothing.
    void missingFileGivesTheOpenError()
    {
        measure();
        const QString gone = fx->path("gone.pem");
        saveAs(gone);
        QVERIFY(QFile::remove(gone));
        // New empties the document, so a zero point count afterwards shows that the failed open
        // loaded nothing.
        ui().newAction->trigger();
        chooseRecent(1);
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(gone + " could not be opened: "), qPrintable(errors[0]));
        QCOMPARE(w().document().points().size(), 0);
    }

    void windowFrameSurvivesARestart()
    {
        const QRect frame(30, 20, 700, 520);
        w().setGeometry(frame);
        ui().exitAction->trigger();
        fx->start();
        QCOMPARE(w().geometry(), frame);
    }

    // A frame stored for a larger or another screen comes back inside this one.
    void windowFrameKeptWithinTheScreen()
    {
        // Exit first so that the program's own write at close comes before these values go into
        // the file.
        ui().exitAction->trigger();
        {
            IniFile ini(fx->path("stepvane.ini"));
            // Left 5000, Top -900 and Height 9000 lie off or beyond a usual screen, while the
            // width of 640 fits.
            ini.writeInteger("Window", "Left", 5000);
            ini.writeInteger("Window", "Top", -900);
            ini.writeInteger("Window", "Width", 640);
            ini.writeInteger("Window", "Height", 9000);
            QString error;
            QVERIFY2(ini.save(&error), qPrintable(error));
        }
        fx->start();
        const QRect screen = w().screen()->availableGeometry();
        QVERIFY2(screen.contains(w().geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(w().geometry().x())
                                                                  .arg(w().geometry().y())
                                                                  .arg(w().geometry().width())
                                                                  .arg(w().geometry().height())));
        // The width is expected as stored: only the position and the height are pulled into the
        // screen.
        QCOMPARE(w().geometry().width(), 640);
    }
};

STEPVANE_TEST(RecentFilesTest)
#include "recentfiles_test.moc"
