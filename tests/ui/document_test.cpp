#include "testmain.h"

#include "support/addressspacelimit.h"
#include "support/fulldisk.h"
#include "data/inifile.h"
#include "support/windowtest.h"
#include "ui/application.h"
#include "ui/loadwindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>


using Answer = Prompts::Answer;

// New, Save, Open and Exit with the unsaved-data prompt, through the main window.
class DocumentTest : public WindowTest {
    Q_OBJECT

    bool settingsWritten() const { return QFile::exists(fx->path("stepvane.ini")); }

    // A short measurement: 100 nA, a few ticks at 100 ms.
    void measure(int ticks = 10)
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < ticks; ++i)
            tickRun(w());
        ui().stopButton->click();
    }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:

    void exitAtStartAsksNothing()
    {
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.count("warning"), 0);
        QVERIFY(settingsWritten());
    }

    // New leaves no points, so nothing is left to ask about at Exit.
    void newLeavesNothingToAsk_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::newRow("empty graph") << false;
        QTest::newRow("after a measurement, answered No") << true;
    }
    void newLeavesNothingToAsk()
    {
        QFETCH(bool, measured);
        if (measured) {
            measure();
            fx->prompts.answers = {Answer::No};
        }
        ui().newAction->trigger();
        QVERIFY(w().document().saved());
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.count("warning"), measured ? 1 : 0);
        QVERIFY(settingsWritten());
    }

    // The window's close button asks as Exit does, once: Cancel keeps the
    // window open and the run journal with it; No closes.
    void closeAsksAboutUnsavedPoints_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::newRow("close button") << false;
        QTest::newRow("Exit") << true;
    }
    void closeAsksAboutUnsavedPoints()
    {
        QFETCH(bool, exitCommand);
        w().show();
        measure();
        const qint32 count = w().document().points().size();
        QVERIFY(count > 0);
        const auto closeWindow = [&] {
            if (exitCommand)
                ui().exitAction->trigger();
            else
                w().close();
        };
        fx->prompts.answers = {Answer::Cancel};
        closeWindow();
        QCOMPARE(fx->prompts.texts("warning"), QStringList{"Data not saved. Save?"});
        QVERIFY(w().isVisible());
        QVERIFY(!settingsWritten());
        QCOMPARE(w().document().points().size(), count);
        QVERIFY(QFile::exists(fx->path("stepvane-journal.pem")));
        fx->prompts.answers = {Answer::No};
        closeWindow();
        QCOMPARE(fx->prompts.count("warning"), 2);
        QVERIFY(!w().isVisible());
        QVERIFY(settingsWritten());
    }

    void cancelEndsTheCommand()
    {
        measure();
        const qint32 count = w().document().points().size();
        fx->prompts.answers = {Answer::Cancel, Answer::Cancel};
        ui().newAction->trigger();
        ui().runButton->click();
        QCOMPARE(w().document().points().size(), count);
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->prompts.count("save"), 0);
    }

    // Yes, then a cancelled save dialog: the points are in no file, so the
    // command ends as with Cancel and nothing changes.
    void yesWithCancelledDialogEndsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("New") << "new";
        QTest::newRow("Exit") << "exit";
        QTest::newRow("Run") << "run";
    }
    void yesWithCancelledDialogEndsTheCommand()
    {
        QFETCH(QString, command);
        measure();
        const qint32 count = w().document().points().size();
        const QString title = w().windowTitle();
        fx->prompts.answers = {Answer::Yes};
        fx->prompts.fileNames = {QString()};
        if (command == "new")
            ui().newAction->trigger();
        else if (command == "exit")
            ui().exitAction->trigger();
        else
            ui().runButton->click();
        QCOMPARE(fx->prompts.count("save"), 1);
        QCOMPARE(w().document().points().size(), count);
        QVERIFY(!w().document().saved());
        QVERIFY(!w().runInProgress());
        QVERIFY(!settingsWritten()); // Exit did not close the window
        QCOMPARE(w().windowTitle(), title);
    }

    // Yes, then a write that fails: the command ends, the points stay unsaved.
    void failedSaveEndsTheCommand()
    {
        measure();
        const qint32 count = w().document().points().size();
        fx->prompts.answers = {Answer::Yes};
        fx->prompts.fileNames = {fx->path("no such folder/m.pem")};
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().document().points().size(), count);
        QVERIFY(!w().document().saved());
        QVERIFY(!settingsWritten()); // the window did not close
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(ui().runStatusPanel->text().isEmpty());
    }

    // Measure, save, quit, start again, open: everything is back.
    void saveQuitStartOpen()
    {
        ui().descriptionMemo->setPlainText(QString::fromUtf8("Pt disc, 0.1 M K₄[Fe(CN)₆]\nsecond line"));
        measure(20);
        const std::span<const DataPoint> stored = w().document().points().span();
        const std::vector<DataPoint> measured(stored.begin(), stored.end());
        QVERIFY(measured.size() > 10);
        const QString file = fx->path("run1.pem");
        fx->prompts.fileNames = {file};
        ui().saveAction->trigger();
        QVERIFY(w().document().saved());
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run1.pem]"));
        QCOMPARE(fx->prompts.asked.back().file.defaultSuffix, QStringLiteral("pem"));
        ui().exitAction->trigger(); // saved: no prompt
        QCOMPARE(fx->prompts.count("warning"), 0);

        fx->start();
        QCOMPARE(w().document().points().size(), 0);
        // The open dialog starts in the folder of the last saved file.
        fx->prompts.fileNames = {file};
        ui().openAction->trigger();
        QCOMPARE(fx->prompts.asked.back().file.directory, fx->folder.path() + "/");
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run1.pem]"));
        QCOMPARE(w().document().points().size(), qint32(measured.size()));
        QCOMPARE(ui().pointCountPanel->text(), QString::number(measured.size()));
        QVERIFY(ui().runStatusPanel->text().isEmpty());
        for (std::size_t i = 0; i < measured.size(); ++i) {
            const DataPoint& p = w().document().points()[qint32(i)];
            QVERIFY(qAbs(p.time - measured[i].time) < 0.5e-4);        // 4 decimals of s
            QVERIFY(qAbs(p.potential - measured[i].potential) < 0.5e-6); // 3 decimals of mV
            QCOMPARE(p.current, 1e-7);
        }
        QCOMPARE(ui().descriptionMemo->toPlainText(),
                 QString::fromUtf8("Pt disc, 0.1 M K₄[Fe(CN)₆]\nsecond line"));
        QVERIFY(w().document().saved()); // the points are those of the file
    }

    // Open of a long file shows the "Data loading" window (its delay set to
    // none here) with the file, its size and the points read so far, the
    // cursor busy; Cancel stops the read, and the measurement from before
    // stays as it was, unsaved state, title and fields included. Without
    // Cancel the same file opens whole.
    void cancelledOpenKeepsTheMeasurement()
    {
        measure(20);
        const std::span<const DataPoint> stored = w().document().points().span();
        const std::vector<DataPoint> before(stored.begin(), stored.end());
        QVERIFY(!before.empty() && !w().document().saved());
        const QString title = w().windowTitle();
        const QString timeMax = ui().timeMaxEdit->text();

        QByteArray bytes = "%[Setup]\r\n%Time: 0 .. 40000 s\r\n%Potential: 0 .. 200 mV\r\n%Period: 100 ms\r\n"
                           "%Damping: 0 %\r\n%Current: 1 uA\r\n%[Info]\r\n%long\r\n%[Program]\r\n%[Data]\r\n";
        const int count = 300000;
        for (int i = 0; i < count; ++i)
            bytes += QByteArray::number(i / 10) + '.' + QByteArray::number(i % 10) + "000\t" +
                QByteArray::number(i % 200) + ".000\r\n";
        const QString file = fx->path("long.pem");
        writeFile(file, bytes);

        LoadWindow& load = fx->program->loadWindow();
        w().setLoadWindow(&load, 0);
        qint64 shownPoints = -1;
        bool busy = true;
        const QMetaObject::Connection cancel =
            connect(&load, &LoadWindow::progressShown, &load, [&](int, qint64 points) {
                busy = busy && QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
                shownPoints = points;
                if (points > 0)
                    controls(load).CancelButton->click();
            });
        fx->prompts.fileNames = {file};
        ui().openAction->trigger();
        disconnect(cancel);
        QVERIFY(shownPoints > 0 && shownPoints < count);
        QVERIFY(busy);
        QCOMPARE(controls(load).fileLabel->text(), QStringLiteral("File: long.pem"));
        QCOMPARE(controls(load).sizeLabel->text(), QStringLiteral("Size: %1 MB").arg(double(bytes.size()) / 1e6, 0, 'f', 1));
        QVERIFY(!load.isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(fx->prompts.count("warning"), 0);
        QCOMPARE(fx->prompts.count("error"), 0);
        QCOMPARE(w().document().points().size(), qint32(before.size()));
        QVERIFY(std::memcmp(w().document().points().span().data(), before.data(),
                            before.size() * sizeof(DataPoint)) == 0);
        QVERIFY(!w().document().saved());
        QCOMPARE(w().windowTitle(), title);
        QCOMPARE(ui().timeMaxEdit->text(), timeMax);

        fx->prompts.answers = {Answer::No}; // the measured points go
        fx->prompts.fileNames = {file};
        ui().openAction->trigger();
        QCOMPARE(w().document().points().size(), count);
        QCOMPARE(ui().timeMaxEdit->text(), QStringLiteral("40000"));
        QCOMPARE(ui().pointCountPanel->text(), QString::number(count));
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [long.pem]"));
        QVERIFY(!load.isVisible());
    }

    // Open over points that are in no file yet asks first: No replaces them
    // (a running measurement stops), Cancel keeps the run and its points,
    // Yes saves them and then opens.
    void openAsksForUnsavedPoints_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("No") << Answer::No << true;
        QTest::newRow("Cancel") << Answer::Cancel << false;
        QTest::newRow("Yes") << Answer::Yes << true;
    }
    void openAsksForUnsavedPoints()
    {
        QFETCH(Answer, answer);
        QFETCH(bool, opened);
        measure();
        const QString file = fx->path("a.pem"), kept = fx->path("kept.pem");
        fx->prompts.fileNames = {file};
        ui().saveAction->trigger();
        const qint32 inFile = w().document().points().size();
        ui().currentEdit->setText("100");
        ui().runButton->click();
        tickRun(w());
        tickRun(w());
        const qint32 measured = w().document().points().size();
        QVERIFY(measured != inFile);
        fx->prompts.answers = {answer};
        if (answer == Answer::Yes)
            fx->prompts.fileNames = {file, kept}; // the file to open, then where to save
        else
            fx->prompts.fileNames = {file};
        ui().openAction->trigger();
        QCOMPARE(fx->prompts.texts("warning"), QStringList{"Data not saved. Save?"});
        QCOMPARE(w().runInProgress(), !opened);
        QCOMPARE(w().document().points().size(), opened ? inFile : measured);
        if (answer == Answer::Yes)
            QCOMPARE(readFile(kept).count("\r\n%[Data]\r\n"), 1);
        if (!opened)
            ui().stopButton->click();
        QCOMPARE(fx->platform.beeps, 2);
    }

    // Save, New, Open the same file: its points are in the file, so Run
    // asks nothing; the run's own points are unsaved again.
    void openedPointsAreSaved()
    {
        measure();
        const QString file = fx->path("a.pem");
        fx->prompts.fileNames = {file};
        ui().saveAction->trigger();
        const qint32 inFile = w().document().points().size();
        ui().newAction->trigger();
        QCOMPARE(w().document().points().size(), 0);
        fx->prompts.fileNames = {file};
        ui().openAction->trigger();
        QCOMPARE(w().document().points().size(), inFile);
        QVERIFY(w().document().saved());
        ui().currentEdit->setText("100");
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        QCOMPARE(fx->prompts.count("warning"), 0);
        tickRun(w());
        ui().stopButton->click();
        QVERIFY(w().document().points().size() > 0);
        QVERIFY(!w().document().saved());
        fx->prompts.answers = {Answer::No};
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.count("warning"), 1);
    }

    void openFailureKeepsEverything()
    {
        measure();
        const qint32 count = w().document().points().size();
        fx->prompts.fileNames = {fx->path("missing.pem")};
        ui().openAction->trigger();
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().document().points().size(), count);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(ui().runStatusPanel->text().isEmpty());
    }

    // A file written on Linux (LF line ends) with a trailing empty line in
    // the description, the program and the data: it opens whole, the empty
    // data line is no point, and saving it back keeps every text line.
    void linuxFileOpensAndSavesWhole()
    {
        const QByteArray head = "%[Setup]\n%Time: 0 .. 100 s\n%Potential: 0 .. 200 mV\n%Period: 100 ms\n"
                                "%Damping: 0 %\n%Current: 0 nA\n%[Info]\n%a\n%\n%[Program]\n%p\n%\n%[Data]\n";
        const QString in = fx->path("linux.pem"), out = fx->path("back.pem");
        writeFile(in, head + "0.1000\t12.500\n0.2000\t13.000\n\n");
        fx->prompts.fileNames = {in, out};
        ui().openAction->trigger();
        QCOMPARE(w().document().points().size(), 2);
        QCOMPARE(ui().descriptionMemo->toPlainText(), QStringLiteral("a\n"));
        QCOMPARE(ui().programMemo->toPlainText(), QStringLiteral("p\n"));
        ui().saveAction->trigger();
        QCOMPARE(readFile(out), QByteArray(head).replace("\n", "\r\n") + "0.1000\t12.500\r\n0.2000\t13.000\r\n");
    }

    // A description line of a megabyte reaches the memo cut, and the user is told.
    void hugeDescriptionLineIsCutAndSaid()
    {
        const QString path = fx->path("long.pem");
        writeFile(path, "%[Info]\r\n%" + QByteArray(1 << 20, 'x') + "\r\n%short\r\n%[Program]\r\n%[Data]\r\n1\t2\r\n");
        fx->prompts.fileNames = {path};
        ui().openAction->trigger();
        QCOMPARE(ui().descriptionMemo->toPlainText(), QString(10000, QLatin1Char('x')) + QStringLiteral("\nshort"));
        QCOMPARE(w().document().points().size(), 1);
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{path + ": a line of the description or the program was longer than 10000 characters "
                                    "and was cut there."});
    }

    // A file whose points do not fit into the memory left: Open says so and
    // changes nothing; a save that cannot build its text keeps the points
    // unsaved and the previous file whole.
    void outOfMemoryLeavesTheDocument_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("save") << false;
    }
    void outOfMemoryLeavesTheDocument()
    {
        if (!AddressSpaceLimit::available)
            QSKIP("the sanitizers' allocator ends the process on a failed allocation");
        QFETCH(bool, open);
        // Saving 3,000,000 points needs some 70 MB of text.
        const std::vector<DataPoint> many(open ? 10 : 3000000, DataPoint{0.5, 1e-7, 0.01});
        w().loadPoints(many);
        QVERIFY(!w().document().saved());
        w().setWindowTitle("Stepvane - [before.pem]");
        ui().runStatusPanel->setText("status");
        const QString path = fx->path("big.pem");
        const QByteArray previous = "%[Setup]\r\n%[Data]\r\n" + QByteArray(2000000, '\r').replace("\r", "7\r");
        writeFile(path, previous); // 2,000,000 points in 4 MB: 48 MB of store
        fx->prompts.fileNames = {path};
        {
            AddressSpaceLimit limit(24 << 20);
            QVERIFY(limit.active());
            if (open)
                ui().openAction->trigger();
            else
                ui().saveAction->trigger();
        }
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{path + (open ? " could not be opened: there is not enough memory to hold it"
                                          : " could not be saved: there is not enough memory to write the file")});
        QCOMPARE(w().document().points().size(), qint32(many.size()));
        QCOMPARE(w().document().points().span().size(), many.size());
        QVERIFY(std::memcmp(w().document().points().span().data(), many.data(), many.size() * sizeof(DataPoint)) == 0);
        QVERIFY(!w().document().saved());
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [before.pem]"));
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("status"));
        QCOMPARE(readFile(path), previous);
    }

    // Save during a run writes the points so far and marks them saved; a
    // point stored afterwards awaits saving again, so Exit asks. The title
    // keeps the saved file's name until the next save.
    void pointAfterSaveIsUnsaved()
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        tickRun(w());
        fx->prompts.fileNames = {fx->path("live.pem")};
        ui().saveAction->trigger();
        QVERIFY(w().document().saved());
        const qint32 saved = w().document().points().size();
        tickRun(w());
        QVERIFY(w().runInProgress());
        QVERIFY(w().document().points().size() > saved);
        QVERIFY(!w().document().saved());
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [live.pem]"));
        fx->prompts.answers = {Answer::Cancel};
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.texts("warning"),
                 QStringList{"A measurement is running: closing Stepvane stops it.\n\nData not saved. Save?"});
        QVERIFY(w().runInProgress()); // cancelled: still measuring
        ui().stopButton->click();
    }

    // A certificate, a key or any file without a measurement's sections is
    // refused with what it is not, from Open and from the command line;
    // nothing changes and nothing goes into the recent files.
    void nonMeasurementIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("commandLine");
        const QByteArray certificate("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n");
        const QByteArray key("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0B\n-----END PRIVATE KEY-----\n");
        QTest::newRow("certificate, Open") << certificate << "it is a certificate" << false;
        QTest::newRow("private key, Open") << key << "it is a private key" << false;
        QTest::newRow("private key, command line") << key << "it is a private key" << true;
        QTest::newRow("plain text, Open") << QByteArray("Notes on the cell\n") << "its first lines hold none of the section lines" << false;
        QTest::newRow("empty, command line") << QByteArray() << "the file is empty" << true;
    }
    void nonMeasurementIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, what);
        QFETCH(bool, commandLine);
        measure();
        fx->prompts.fileNames = {fx->path("a.pem")};
        ui().saveAction->trigger();
        const qint32 count = w().document().points().size();
        const QStringList recent = w().recentFiles();
        const QString path = fx->path("other.pem");
        writeFile(path, bytes);
        if (commandLine) {
            ui().exitAction->trigger(); // the recent files are stored
            fx->filesToOpen = {path};
            fx->start();
        } else {
            fx->prompts.fileNames = {path};
            ui().openAction->trigger();
        }
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(path + " is not a Stepvane measurement: " + what), qPrintable(errors[0]));
        QCOMPARE(w().recentFiles(), recent);
        QCOMPARE(w().document().points().size(), commandLine ? 0 : count);
        QCOMPARE(w().windowTitle(), commandLine ? QStringLiteral("Stepvane") : QStringLiteral("Stepvane - [a.pem]"));
    }

    // After Open or Save, Save offers the measurement's own file, in its
    // folder; the settings keep the folder of the last save.
    void saveOffersTheFile_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("after Open") << true;
        QTest::newRow("after Save") << false;
    }
    void saveOffersTheFile()
    {
        QFETCH(bool, opened);
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("run3.pem");
        measure();
        fx->prompts.fileNames = {file};
        ui().saveAction->trigger();
        if (opened) {
            fx->start(); // a new start: the save dialog was never confirmed in it
            fx->prompts.fileNames = {file};
            ui().openAction->trigger();
            QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run3.pem]"));
        }
        fx->prompts.fileNames = {""};
        ui().saveAction->trigger();
        const Prompts::FileRequest& offered = fx->prompts.asked.back().file;
        QCOMPARE(offered.selectedFile, file);
        QCOMPARE(offered.directory, elsewhere.path());
        ui().exitAction->trigger();
        IniFile ini(fx->path("stepvane.ini"));
        QCOMPARE(ini.readString("Setup", "Initial dir", "x"), opened ? QString() : elsewhere.path() + "/");
    }

    // Closing the window while a measurement runs says that the run stops.
    void closeDuringRunSaysTheRunStops()
    {
        w().show();
        ui().currentEdit->setText("100");
        ui().runButton->click();
        tickRun(w());
        fx->prompts.answers = {Answer::Cancel};
        w().close();
        QCOMPARE(fx->prompts.texts("warning"),
                 QStringList{"A measurement is running: closing Stepvane stops it.\n\nData not saved. Save?"});
        QVERIFY(w().runInProgress());
        QVERIFY(w().isVisible());
        ui().stopButton->click();
        fx->prompts.answers = {Answer::No};
        w().close();
        QCOMPARE(fx->prompts.texts("warning").constLast(), QStringLiteral("Data not saved. Save?"));
    }

    // A real full disk: a small tmpfs with 8 KiB left, a measurement of
    // about 17 KiB saved over a file there. The user is told the system's
    // reason, the old file stays as it was, the points stay unsaved with
    // their journal, and Exit still asks. Needs root (to mount), as CI has.
    void saveOnFullDiskSaysWhyAndKeepsEverything()
    {
        // The earlier file is written after the filler: 8 KiB stay free.
        FullDisk disk(8192 + 4096);
        if (!disk.ready())
            QSKIP("mounting a small file system needs root");
        const QString path = disk.path("m.pem");
        const QByteArray previous("%[Setup]\r\n%Earlier measurement\r\n%[Data]\r\n0.00\t1.0\r\n");
        writeFile(path, previous);

        // 1 ms points: about 110 a tick.
        ui().periodEdit->setText("1");
        w().applyPeriodField();
        measure(10);
        QVERIFY(w().document().points().size() > 1000);
        fx->prompts.fileNames = {path};
        ui().saveAction->trigger();
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{path + " could not be saved: No space left on device"});
        QCOMPARE(readFile(path), previous);
        QVERIFY(!w().document().saved());
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(QFile::exists(fx->path("stepvane-journal.pem")));
        fx->prompts.answers = {Answer::Cancel};
        ui().exitAction->trigger();
        QCOMPARE(fx->prompts.texts("warning"), QStringList{"Data not saved. Save?"});
        QVERIFY(!settingsWritten());
    }
};

STEPVANE_TEST(DocumentTest)
#include "document_test.moc"
