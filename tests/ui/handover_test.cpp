#include "testmain.h"

#include "support/windowtest.h"
#include "ui/filehandover.h"
#include "ui/sdimain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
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
        QVERIFY(!handOverFiles(folder.path(), {"/tmp/a.pem"}, 1000));
    }

    // What a second start sends that is not a list of absolute names is
    // refused and opens nothing.
    void relativeNamesAreRefused()
    {
        const qint32 before = w().document().points().size();
        QVERIFY(!handOverFiles(fx->folder.path(), {"run7.pem"}, 2000));
        QCoreApplication::processEvents();
        QCOMPARE(w().document().points().size(), before);
        QCOMPARE(fx->prompts.asked.size(), std::size_t(0));
    }
};

STEPVANE_TEST(HandOverTest)
#include "handover_test.moc"
