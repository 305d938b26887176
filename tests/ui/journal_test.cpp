#include "testmain.h"

#include "data/pemfile.h"
#include "support/programfixture.h"
#include "ui/calibrationdialog.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using Answer = Prompts::Answer;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PemReadResult readFile(const QString& path)
{
    PemReadResult file;
    QString error;
    readPemFile(path, file, &error);
    return file;
}

// The recovery question for `points` points, any date and time.
QRegularExpression recoveryQuestion(qint64 points)
{
    return QRegularExpression(
        QStringLiteral("^A measurement from \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d with %1 points was not "
                       "saved when the program ended\\. Recover it\\?$")
            .arg(points));
}

} // namespace

// The run journal through the main window: it follows the document, and the
// next start offers back what the program left unsaved.
class JournalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    QString journal() const { return fx->path("stepvane-journal.pem"); }

    void startRun()
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        QVERIFY(w().runInProgress());
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            tickRun(w());
    }
    qsizetype journalPoints() const { return readFile(journal()).dataLineCount; }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    // The real thing: a separate program crashes with SIGKILL in the middle
    // of a run; the next start in the same folder gets every point stored up
    // to its last finished tick back, with the settings of its header.
    void recoversAfterSigkill()
    {
        fx->program.reset(); // the crashing program is the one on the folder
        QProcess child;
        child.start(QStringLiteral(JOURNAL_CRASH_PROGRAM), {fx->folder.path(), QStringLiteral("6")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QTextStream out(child.readAllStandardOutput());
        qint64 count = -1;
        out >> count;
        QVERIFY2(count > 20, qPrintable(child.readAllStandardError())); // six ticks at 20 ms
        std::vector<std::pair<double, double>> stored(static_cast<std::size_t>(count));
        for (auto& [time, potential] : stored)
            out >> time >> potential;
        QCOMPARE(out.status(), QTextStream::Ok);
        QVERIFY(QFile::exists(journal()));

        fx->prompts.answers = {Answer::Yes};
        fx->start();
        QCOMPARE(fx->prompts.count("question"), 1);
        QVERIFY(recoveryQuestion(count).match(fx->prompts.texts("question").constFirst()).hasMatch());
        QCOMPARE(w().document().points().size(), qint32(count));
        for (qint64 i = 0; i < count; ++i) {
            const DataPoint& p = w().document().points()[qint32(i)];
            const auto [time, potential] = stored[std::size_t(i)];
            // The file's decimals: 0.1 ms and 1 µV with the start-up axes.
            QVERIFY2(std::abs(p.time - time) <= 0.5e-4 && std::abs(p.potential - potential) <= 0.5e-6,
                     qPrintable(QString::number(i)));
            QCOMPARE(p.current, 250e-9);
        }
        QCOMPARE(ui().periodEdit->text(), QStringLiteral("20"));
        QCOMPARE(ui().periodUnitBox->currentText(), QStringLiteral("ms"));
        QCOMPARE(ui().dampingEdit->text(), QStringLiteral("3"));
        QCOMPARE(ui().currentEdit->text(), QStringLiteral("250"));
        QCOMPARE(ui().currentUnitBox->currentText(), QStringLiteral("nA"));
        QCOMPARE(ui().descriptionMemo->toPlainText(), QStringLiteral("Cell 7\n0.1 M KCl"));
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(!w().document().saved());
        QVERIFY(QFile::exists(journal())); // until the points are saved

        const QString saved = fx->path("recovered.pem");
        fx->prompts.fileNames = {saved};
        ui().saveAction->trigger();
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(readFile(saved).dataLineCount, count);
    }

    // The system tells the program to end during a run (SIGTERM at logout
    // or shutdown): the run stops as Stop stops it, with the galvanostat
    // switched off, the journal holds every point stored, and the next
    // start offers the run back.
    void terminatedRunIsOffered()
    {
        fx->program.reset(); // the terminated program is the one on the folder
        QProcess child;
        child.start(QStringLiteral(TERMINATED_RUN_PROGRAM), {fx->folder.path()});
        QVERIFY(child.waitForStarted());
        while (!child.canReadLine() && child.waitForReadyRead(30000)) {
        }
        QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const qint64 count = lines[0].toLongLong();
        QVERIFY(count > 5);
        QCOMPARE(lines[1], QByteArray("0"));     // the galvanostat is off
        QCOMPARE(lines[2], QByteArray("AE=00")); // and that was the last thing written on the bus
        QCOMPARE(journalPoints(), count);

        fx->prompts.answers = {Answer::Yes};
        fx->start();
        QCOMPARE(fx->prompts.count("question"), 1);
        QVERIFY(recoveryQuestion(count).match(fx->prompts.texts("question").constFirst()).hasMatch());
        QCOMPARE(w().document().points().size(), qint32(count));
        QVERIFY(!w().document().saved());
    }


    void noRemovesTheJournal()
    {
        startRun();
        ticks(5);
        const qint32 count = w().document().points().size();
        fx->prompts.answers = {Answer::No};
        fx->start(); // the program ends without Stop or close: a crash
        QVERIFY(recoveryQuestion(count).match(fx->prompts.texts("question").value(0)).hasMatch());
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(w().document().points().size(), 0);
        QVERIFY(w().document().saved());
        fx->start();
        QCOMPARE(fx->prompts.count("question"), 1); // asked no more
    }

    // After Stop the journal holds byte for byte what a save writes; the
    // save removes it and Exit leaves none.
    void stopSaveExitLeavesNoJournal()
    {
        startRun();
        ticks(5);
        ui().programMemo->setPlainText("hold 100 nA"); // edited during the run
        ui().descriptionMemo->setPlainText("Cell 3");
        ui().stopButton->click();
        QVERIFY(w().document().points().size() > 0);
        const QByteArray journalled = fileBytes(journal());

        const QString saved = fx->path("m.pem");
        fx->prompts.fileNames = {saved};
        ui().saveAction->trigger();
        QCOMPARE(journalled, fileBytes(saved));
        QCOMPARE(readFile(saved).description, QStringList{"Cell 3"});
        QCOMPARE(readFile(saved).program, QStringList{"hold 100 nA"});
        QVERIFY(!QFile::exists(journal()));
        ui().exitAction->trigger();
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(fx->prompts.count("warning"), 0);
    }

    // A save during the run covers the points so far; those stored after it
    // are still journalled.
    void saveDuringRunKeepsJournalling()
    {
        startRun();
        ticks(3);
        fx->prompts.fileNames = {fx->path("early.pem")};
        ui().saveAction->trigger();
        QVERIFY(w().document().saved());
        const qsizetype savedCount = readFile(fx->path("early.pem")).dataLineCount;
        ticks(3);
        QCOMPARE(journalPoints(), qsizetype(w().document().points().size()));
        QVERIFY(journalPoints() > savedCount);
        ui().stopButton->click();
        QCOMPARE(journalPoints(), qsizetype(w().document().points().size()));
        QVERIFY(!w().document().saved()); // the points after the save await saving
        const QString all = fx->path("all.pem");
        fx->prompts.answers = {Answer::Yes};
        fx->prompts.fileNames = {all};
        ui().exitAction->trigger(); // saved at the prompt: no journal
        QCOMPARE(readFile(all).dataLineCount, qsizetype(w().document().points().size()));
        QVERIFY(!QFile::exists(journal()));
    }

    // New empties the store while the run goes on from index 0: the journal
    // starts again with it.
    void newDuringRunStartsTheJournalAgain()
    {
        startRun();
        ticks(4);
        fx->prompts.answers = {Answer::No};
        ui().newAction->trigger();
        QCOMPARE(journalPoints(), 0);
        ticks(2);
        ui().stopButton->click();
        QVERIFY(w().document().points().size() > 0);
        QCOMPARE(journalPoints(), qsizetype(w().document().points().size()));
    }

    void discardAndReplaceRemoveIt_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("No to the prompt of Exit") << "exit";
        QTest::newRow("No to the prompt of New") << "new";
        QTest::newRow("No to the prompt of Open") << "open";
    }
    void discardAndReplaceRemoveIt()
    {
        QFETCH(QString, command);
        const QString other = fx->path("other.pem");
        {
            QFile file(other); // a measurement without points
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%[Setup]\r\n%[Info]\r\n%[Program]\r\n%[Data]\r\n");
        }
        startRun();
        ticks(3);
        ui().stopButton->click();
        QVERIFY(QFile::exists(journal()));
        if (command == "exit") {
            fx->prompts.answers = {Answer::No};
            ui().exitAction->trigger();
        } else if (command == "new") {
            fx->prompts.answers = {Answer::No};
            ui().newAction->trigger();
        } else {
            fx->prompts.answers = {Answer::No};
            fx->prompts.fileNames = {other};
            ui().openAction->trigger();
        }
        QVERIFY(!QFile::exists(journal()));
    }

    // Closing the window asks about unsaved points; Cancel keeps the window,
    // the run and the journal, and a program that then ends without closing
    // (killed) offers the points at the next start.
    void closeWithUnsavedPointsKeepsThem()
    {
        startRun();
        ticks(3);
        fx->prompts.answers = {Answer::Cancel};
        QVERIFY(!w().close());
        QCOMPARE(fx->prompts.texts("warning"),
                 QStringList{"A measurement is running: closing Stepvane stops it.\n\nData not saved. Save?"});
        QVERIFY(w().runInProgress());
        ui().stopButton->click();
        const qint32 count = w().document().points().size();
        QCOMPARE(journalPoints(), qsizetype(count));
        fx->prompts.answers = {Answer::Yes};
        fx->start();
        QCOMPARE(w().document().points().size(), count);
    }

    void unreadableJournalIsKeptAsideAndReported()
    {
        const QByteArray garbage("\0\0\0\0 not a measurement", 23);
        {
            QFile file(journal());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        }
        fx->start();
        const QString aside = fx->path("stepvane-journal-unreadable.pem");
        QCOMPARE(fx->prompts.count("question"), 0);
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{QStringLiteral("The measurement journal %1 cannot be read (it is not a "
                                            "measurement file (no data section)). It was kept as %2.")
                                 .arg(journal(), aside)});
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(fileBytes(aside), garbage);
    }

    // A run that ends (a crash) before its first point: when the program
    // starts with the same settings anyway, there is nothing to recover and
    // the journal goes quietly; a description typed for that run is offered
    // back.
    void runWithoutPointsIsOfferedOnlyWithSomethingTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing typed") << QString();
        QTest::newRow("description typed") << QStringLiteral("Cell 9, fresh electrode");
    }
    void runWithoutPointsIsOfferedOnlyWithSomethingTyped()
    {
        QFETCH(QString, typed);
        ui().currentEdit->setText("100");
        ui().exitAction->trigger(); // the settings as the next start reads them
        fx->start();
        if (!typed.isEmpty())
            ui().descriptionMemo->setPlainText(typed);
        startRun();
        QCOMPARE(journalPoints(), 0);
        fx->prompts.answers = {Answer::Yes};
        fx->start(); // a crash before the first tick
        if (typed.isEmpty()) {
            fx->prompts.answers.clear();
            QCOMPARE(fx->prompts.count("question"), 0);
            QVERIFY(!QFile::exists(journal()));
            QVERIFY(w().document().saved());
            return;
        }
        QVERIFY(QRegularExpression(QStringLiteral(
                    "^A measurement from \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d ended before its first point, "
                    "and its settings and texts were not saved when the program ended\\. Recover them\\?$"))
                    .match(fx->prompts.texts("question").value(0))
                    .hasMatch());
        QCOMPARE(ui().descriptionMemo->toPlainText(), typed);
    }

    // A second program on the same settings folder: it says that the first
    // one runs and where, and read-only it leaves the first one's journal
    // and settings alone, so the first one's run survives its crash.
    void secondCopyOpensReadOnly()
    {
        startRun();
        ticks(3);
        const QByteArray journalled = fileBytes(journal());
        QVERIFY(!journalled.isEmpty());

        ScriptedPrompts prompts;
        prompts.answers = {Answer::Yes};
        FakePlatform platform;
        SimulatedInstrument instrument;
        InstrumentClock clock{instrument};
        ApplicationSetup setup;
        setup.settingsFolder = fx->folder.path();
        setup.port = &instrument;
        setup.pacedAcquisition = true;
        setup.prompts = &prompts;
        setup.platform = &platform;
        setup.clock = &clock;
        {
            StepvaneApplication second(setup);
            QVERIFY(second.readOnly());
            QCOMPARE(prompts.texts("question"),
                     QStringList{QStringLiteral(
                         "Stepvane is already running (process %1) with the settings folder %2/. Two copies "
                         "on one folder would overwrite each other's settings and run journal.\n\nOpen this "
                         "copy read-only? It then writes no settings and keeps no run journal (measurements "
                         "can still be saved as files). No quits.")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(fx->folder.path())});
            MainWindow& other = second.mainWindow();
            controls(other).currentEdit->setText("50");
            controls(other).runButton->click();
            for (int i = 0; i < 3; ++i)
                tickRun(other);
            controls(other).stopButton->click();
            QVERIFY(other.document().points().size() > 0);
            second.calibration().saveCalibration();
            QCOMPARE(prompts.count("error"), 1);
            QVERIFY(prompts.texts("error").constFirst().startsWith("The calibration was not stored"));
            prompts.answers = {Answer::No}; // the unsaved points
            controls(other).exitAction->trigger();
            QVERIFY(prompts.unexpected.isEmpty());
        }
        QCOMPARE(fileBytes(journal()), journalled);
        QVERIFY(!QFile::exists(fx->path("stepvane.ini")));

        const qsizetype points = journalPoints();
        fx->prompts.answers = {Answer::No};
        fx->start(); // the first program crashes: its run is offered back
        QVERIFY(recoveryQuestion(points).match(fx->prompts.texts("question").value(0)).hasMatch());
    }

    // Quitting instead builds no window.
    void secondCopyMayQuit()
    {
        ScriptedPrompts prompts;
        prompts.answers = {Answer::No};
        FakePlatform platform;
        ApplicationSetup setup;
        setup.settingsFolder = fx->folder.path();
        setup.port = &fx->instrument;
        setup.pacedAcquisition = true;
        setup.prompts = &prompts;
        setup.platform = &platform;
        setup.clock = &fx->clock;
        const StepvaneApplication second(setup);
        QVERIFY(second.quitAtStart());
        QCOMPARE(prompts.count("question"), 1);
    }
};

STEPVANE_TEST(JournalTest)
#include "journal_test.moc"
