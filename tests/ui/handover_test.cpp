#include "testmain.h"

#include "support/windowtest.h"
#include "ui/filehandover.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>

using Answer = Prompts::Answer;

// A second start with file names on a settings folder that a running copy
// holds hands the files to it: the running copy opens them as Open does,
// and the second start builds no window.
class HandOverTest : public WindowTest {
    Q_OBJECT

    // A short measurement saved as `name`; its number of points.
    qint32 measureAndSave(const QString& name)
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < 5; ++i)
            tickRun(w());
        ui().stopButton->click();
        fx->prompts.fileNames = {fx->path(name)};
        ui().saveAction->trigger();
        return w().document().points().size();
    }

    // A second program on the fixture's folder, started with `files`.
    struct SecondStart {
        ScriptedPrompts prompts;
        FakePlatform platform;
        SimulatedInstrument instrument;
        std::unique_ptr<StepvaneApplication> program;
        SecondStart(const QString& folder, const QStringList& files)
        {
            ApplicationSetup setup;
            setup.settingsFolder = folder;
            setup.port = &instrument;
            setup.prompts = &prompts;
            setup.platform = &platform;
            setup.filesToOpen = files;
            program = std::make_unique<StepvaneApplication>(setup);
        }
    };

private slots:
    // Unsaved points in the running copy are asked about as Open asks.
    void runningCopyOpensTheFiles_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("nothing to lose") << false;
        QTest::newRow("unsaved points: asked first") << true;
    }
    void runningCopyOpensTheFiles()
    {
        QFETCH(bool, unsaved);
        const qint32 inFile = measureAndSave("run7.pem");
        ui().newAction->trigger();
        if (unsaved) {
            ui().runButton->click();
            tickRun(w());
            tickRun(w());
            ui().stopButton->click();
            fx->prompts.answers = {Answer::No};
        }
        const qsizetype asked = fx->prompts.asked.size();

        SecondStart second(fx->folder.path() + "/", {fx->path("run7.pem")});
        QVERIFY(second.program->quitAtStart());
        QVERIFY(second.program->handedOver());
        QVERIFY(second.prompts.asked.empty());
        QTRY_COMPARE(w().document().points().size(), inFile);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run7.pem]"));
        QCOMPARE(fx->prompts.count("warning"), unsaved ? 1 : 0);
        QCOMPARE(fx->prompts.asked.size(), std::size_t(asked) + (unsaved ? 1 : 0));
    }

    // The second start hears what became of each name, says it on standard
    // error and ends with 0 only when every name opened or waits.
    void secondStartHearsEachAnswer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsaved");      // the running copy holds unsaved points
        QTest::addColumn<int>("state");         // HandOverAnswer::State
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("exitCode");
        using S = HandOverAnswer::State;
        QTest::newRow("opened") << "run7.pem" << false << int(S::Opened) << "opened in the running copy" << 0;
        QTest::newRow("refused: missing") << "gone.pem" << false << int(S::Refused)
                                          << "refused by the running copy: could not be opened: " << 1;
        QTest::newRow("refused: not a measurement") << "key.pem" << false << int(S::Refused)
                                                    << "refused by the running copy: not a Stepvane measurement: " << 1;
        QTest::newRow("cancelled at the unsaved-data question") << "run7.pem" << true << int(S::Cancelled)
                                                                << "cancelled by the user in the running copy" << 1;
    }
    void secondStartHearsEachAnswer()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsaved);
        QFETCH(int, state);
        QFETCH(QString, said);
        QFETCH(int, exitCode);
        // Nothing read from the socket after it closed (no warning on the
        // second start's standard error).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        measureAndSave("run7.pem");
        QFile key(fx->path("key.pem"));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n");
        key.close();
        ui().newAction->trigger();
        if (unsaved) {
            ui().runButton->click();
            tickRun(w());
            tickRun(w());
            ui().stopButton->click();
            fx->prompts.answers = {Answer::Cancel};
        }
        const QString file = fx->path(name);
        SecondStart second(fx->folder.path(), {file});
        QVERIFY(second.program->handedOver());
        const HandOverResult& result = second.program->handOverResult();
        QVERIFY(result.taken);
        QCOMPARE(result.answers.size(), std::size_t(1));
        QCOMPARE(int(result.answers[0].state), state);
        const QString report = handOverReport({file}, result);
        QVERIFY2(report.startsWith("stepvane: " + file + ": " + said), qPrintable(report));
        QVERIFY(report.endsWith("\n"));
        QCOMPARE(handOverExitCode(result), exitCode);
        fx->prompts.asked.clear(); // the running copy's error box for a refused file
    }

    // Two names, one behind a question still open in the running copy: the
    // second start does not wait for it to be answered, hears "waits", ends
    // with 0, and the file opens once the question is closed.
    void nameWaitingBehindQuestion()
    {
        const qint32 inFile = measureAndSave("run7.pem");
        ui().newAction->trigger();
        QDialog question(&w());
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        QVERIFY(QApplication::activeModalWidget());
        SecondStart second(fx->folder.path(), {fx->path("run7.pem")});
        const HandOverResult& result = second.program->handOverResult();
        QCOMPARE(int(result.answers.at(0).state), int(HandOverAnswer::State::Waiting));
        QCOMPARE(handOverExitCode(result), 0);
        QVERIFY(handOverReport({fx->path("run7.pem")}, result).contains("waits in the running copy behind a question"));
        QCOMPARE(w().document().points().size(), 0);
        question.close();
        QTRY_COMPARE(w().document().points().size(), inFile);
    }

    // The exit status: 0 only when every name opened or waits.
    void exitCodeOfAnswers_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<int>("exitCode");
        using S = HandOverAnswer::State;
        QTest::newRow("all opened") << true << QList<int>{int(S::Opened), int(S::Opened)} << 0;
        QTest::newRow("opened and waiting") << true << QList<int>{int(S::Opened), int(S::Waiting)} << 0;
        QTest::newRow("one refused") << true << QList<int>{int(S::Opened), int(S::Refused)} << 1;
        QTest::newRow("one cancelled") << true << QList<int>{int(S::Cancelled)} << 1;
        QTest::newRow("no answer in time") << true << QList<int>{int(S::NoAnswer)} << 1;
        QTest::newRow("not taken") << false << QList<int>{int(S::NoAnswer)} << 1;
    }
    void exitCodeOfAnswers()
    {
        QFETCH(bool, taken);
        QFETCH(QList<int>, states);
        HandOverResult result;
        result.taken = taken;
        for (int s : states)
            result.answers.push_back({HandOverAnswer::State(s), {}});
        QTEST(handOverExitCode(result), "exitCode");
    }

    // Without files the second start asks, as it always did, whether to open
    // read-only; the running copy is not disturbed.
    void withoutFilesTheReadOnlyOfferRemains()
    {
        SecondStart second(fx->folder.path(), {});
        QCOMPARE(second.prompts.count("question"), 1);
        QVERIFY(second.prompts.texts("question")[0].startsWith("Stepvane is already running"));
        QVERIFY(second.program->quitAtStart()); // unanswered: No
        QVERIFY(!second.program->handedOver());
        second.prompts.unexpected.clear();
    }

    // One socket per settings folder, however the folder is written, and
    // another for another folder; only the user may use it.
    void socketBelongsToTheFolderAndTheUser()
    {
        const QString path = handOverSocketPath(fx->folder.path());
        QCOMPARE(handOverSocketPath(fx->folder.path() + "/"), path);
        QCOMPARE(handOverSocketPath(fx->folder.path() + "/./"), path);
        QTemporaryDir other;
        QVERIFY(handOverSocketPath(other.path()) != path);
        const QFileInfo socket(path);
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    // Nothing listens (the running copy is older, or hung): the names are
    // not taken, and the read-only offer follows.
    void nobodyListening()
    {
        QTemporaryDir folder;
        const HandOverResult result = handOverFiles(folder.path(), {"/tmp/a.pem"}, 1000);
        QVERIFY(!result.taken);
        QCOMPARE(handOverExitCode(result), 1);
    }

    // What a second start sends that is not a list of absolute names is
    // refused and opens nothing.
    void relativeNamesAreRefused()
    {
        const qint32 before = w().document().points().size();
        QVERIFY(!handOverFiles(fx->folder.path(), {"run7.pem"}, 2000).taken);
        QCoreApplication::processEvents();
        QCOMPARE(w().document().points().size(), before);
        QCOMPARE(fx->prompts.asked.size(), std::size_t(0));
    }
};

STEPVANE_TEST(HandOverTest)
#include "handover_test.moc"
