#include "testmain.h"

#include "support/windowtest.h"
#include "ui/mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Answer = Prompts::Answer;

// Files named on the command line (and by a file manager's double click)
// open at start as File, Open opens them.
class StartFilesTest : public WindowTest {
    Q_OBJECT

    // A short measurement, saved as `name`; the number of its points.
    qint32 measureAndSave(const QString& name)
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < 6; ++i)
            tickRun(w());
        ui().stopButton->click();
        fx->prompts.fileNames = {fx->path(name)};
        ui().saveAction->trigger();
        return w().document().points().size();
    }

private slots:
    void namedFileOpens()
    {
        const qint32 count = measureAndSave("run7.pem");
        QVERIFY(count > 0);
        ui().exitAction->trigger();
        fx->filesToOpen = {fx->path("run7.pem")};
        fx->start();
        QCOMPARE(w().document().points().size(), count);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run7.pem]"));
        QVERIFY(w().document().saved());
        QCOMPARE(fx->prompts.asked.size(), std::size_t(1)); // the save dialog, before the restart
    }

    // A file that cannot be read: the error box of Open, an empty window.
    void unreadableFileSaysWhy()
    {
        const QString missing = fx->path("missing.pem");
        fx->filesToOpen = {missing};
        fx->start();
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(missing + " could not be opened: "), qPrintable(errors[0]));
        QCOMPARE(w().document().points().size(), 0);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
    }

    // As the program starts: the window is shown before the files named are
    // opened, so that the message of a refused one stands in front of it.
    void refusedFileMessageInFrontOfWindow()
    {
        bool shownBeforeMessage = false;
        fx->mainWindowReady = [&](MainWindow& window) {
            window.show();
            shownBeforeMessage = fx->prompts.asked.empty();
        };
        fx->filesToOpen = {fx->path("missing.pem")};
        fx->start();
        QVERIFY(shownBeforeMessage);
        QVERIFY(w().isVisible());
        QCOMPARE(fx->prompts.texts("error").size(), 1);
        w().hide();
    }

    // A measurement the last start left unsaved is offered back first; the
    // file then replaces it only after the unsaved-data question.
    void journalQuestionComesFirst_data()
    {
        QTest::addColumn<Answer>("unsaved");
        QTest::addColumn<bool>("opened");
        QTest::newRow("No: the file replaces the recovered points") << Answer::No << true;
        QTest::newRow("Cancel: the recovered points stay") << Answer::Cancel << false;
    }
    void journalQuestionComesFirst()
    {
        QFETCH(Answer, unsaved);
        QFETCH(bool, opened);
        const qint32 inFile = measureAndSave("a.pem");
        ui().runButton->click();
        for (int i = 0; i < 9; ++i)
            tickRun(w());
        const qint32 inJournal = w().document().points().size();
        QVERIFY(inJournal != inFile);
        fx->prompts.asked.clear();
        fx->prompts.answers = {Answer::Yes, unsaved};
        fx->filesToOpen = {fx->path("a.pem")};
        fx->start(); // without Stop or close: a crash
        QStringList kinds;
        for (const ScriptedPrompts::Asked& a : fx->prompts.asked)
            kinds << a.kind;
        QCOMPARE(kinds, (QStringList{"question", "warning"}));
        QCOMPARE(w().document().points().size(), opened ? inFile : inJournal);
        QCOMPARE(w().document().saved(), opened);
    }
};

STEPVANE_TEST(StartFilesTest)
#include "startfiles_test.moc"
