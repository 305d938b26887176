#include "testmain.h"

#include "support/programfixture.h"
#include "ui/sdimain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using Answer = Prompts::Answer;

// New, Save, Open and Exit with the unsaved-data prompt, through the main window.
class DocumentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    TSDIAppForm& w() { return fx->main(); }
    bool settingsWritten() const { return QFile::exists(fx->path("stepvane.ini")); }

    // A short measurement: 100 nA, a few ticks at 100 ms.
    void measure(int ticks = 10)
    {
        w().Edit8->setText("100");
        w().BitBtn1->click();
        for (int i = 0; i < ticks; ++i)
            w().Timer1Timer();
        w().BitBtn3->click();
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        QVERIFY2(fx->prompts.unexpected.isEmpty(), qPrintable(fx->prompts.unexpected.join(", ")));
        fx.reset();
    }

    void exitAtStartAsksNothing()
    {
        w().FileExit1->trigger();
        QCOMPARE(fx->prompts.count("warning"), 0);
        QVERIFY(settingsWritten());
    }

    void newThenExitAsks()
    {
        w().FileNew1->trigger();
        QVERIFY(!w().DataSaved);
        fx->prompts.answers = {Answer::No};
        w().FileExit1->trigger();
        QCOMPARE(fx->prompts.texts("warning"), QStringList{"Data not saved. Save?"});
        QCOMPARE(fx->prompts.asked.front().title, QStringLiteral("Warning"));
        QVERIFY(settingsWritten());
    }

    void cancelEndsTheCommand()
    {
        measure();
        const qint32 count = w().Measurement.PointCount;
        fx->prompts.answers = {Answer::Cancel, Answer::Cancel};
        w().FileNew1->trigger();
        w().BitBtn1->click();
        QCOMPARE(w().Measurement.PointCount, count);
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->prompts.count("save"), 0);
    }

    // Yes, then a cancelled save dialog: the command goes on and the points are gone.
    void yesWithCancelledDialogGoesOn()
    {
        measure();
        fx->prompts.answers = {Answer::Yes};
        fx->prompts.fileNames = {QString()};
        w().FileNew1->trigger();
        QCOMPARE(w().Measurement.PointCount, 0);
        QVERIFY(!w().DataSaved);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
    }

    // Yes, then a write that fails: the command ends, the points stay unsaved.
    void failedSaveEndsTheCommand()
    {
        measure();
        const qint32 count = w().Measurement.PointCount;
        fx->prompts.answers = {Answer::Yes};
        fx->prompts.fileNames = {fx->path("no such folder/m.pem")};
        w().FileExit1->trigger();
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().Measurement.PointCount, count);
        QVERIFY(!w().DataSaved);
        QVERIFY(!settingsWritten()); // the window did not close
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(w().Panel5->text().isEmpty());
    }

    // Measure, save, quit, start again, open: everything is back.
    void saveQuitStartOpen()
    {
        w().Memo1->setPlainText(QString::fromUtf8("Pt disc, 0.1 M K₄[Fe(CN)₆]\nsecond line"));
        measure(20);
        const std::vector<TDataPoint> measured = w().Measurement.Points;
        QVERIFY(measured.size() > 10);
        const QString file = fx->path("run1.pem");
        fx->prompts.fileNames = {file};
        w().FileSave1->trigger();
        QVERIFY(w().DataSaved);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane -  - [run1.pem]"));
        QCOMPARE(fx->prompts.asked.back().file.defaultSuffix, QStringLiteral("pem"));
        w().FileExit1->trigger(); // saved: no prompt
        QCOMPARE(fx->prompts.count("warning"), 0);

        fx->start();
        QCOMPARE(w().Measurement.PointCount, 0);
        // The open dialog starts in the folder of the last saved file.
        fx->prompts.fileNames = {file};
        w().FileOpen1->trigger();
        QCOMPARE(fx->prompts.asked.back().file.directory, fx->folder.path() + "/");
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane - [run1.pem]"));
        QCOMPARE(w().Measurement.PointCount, qint32(measured.size()));
        QCOMPARE(w().Panel3->text(), QString::number(measured.size()));
        QVERIFY(w().Panel5->text().isEmpty());
        for (std::size_t i = 0; i < measured.size(); ++i) {
            const TDataPoint& p = w().Measurement.Points[i];
            QVERIFY(qAbs(p.Time - measured[i].Time) < 0.5e-4);        // 4 decimals of s
            QVERIFY(qAbs(p.Potential - measured[i].Potential) < 0.5e-6); // 3 decimals of mV
            QCOMPARE(p.Current, 1e-7);
        }
        QCOMPARE(w().Memo1->toPlainText(),
                 QString::fromUtf8("Pt disc, 0.1 M K₄[Fe(CN)₆]\nsecond line"));
        QVERIFY(w().DataSaved); // Open keeps the state it finds
    }

    void openStopsARun()
    {
        measure();
        const QString file = fx->path("a.pem");
        fx->prompts.fileNames = {file};
        w().FileSave1->trigger();
        w().Edit8->setText("100");
        w().BitBtn1->click();
        w().Timer1Timer();
        fx->prompts.fileNames = {file};
        w().FileOpen1->trigger();
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->platform.beeps, 2);
    }

    void openFailureKeepsEverything()
    {
        measure();
        const qint32 count = w().Measurement.PointCount;
        fx->prompts.fileNames = {fx->path("missing.pem")};
        w().FileOpen1->trigger();
        QCOMPARE(fx->prompts.count("error"), 1);
        QCOMPARE(w().Measurement.PointCount, count);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane"));
        QVERIFY(w().Panel5->text().isEmpty());
    }

    // Save during a run writes the points so far and marks them saved; a
    // point stored afterwards awaits saving again, so Exit asks. The title
    // keeps the saved file's name until the next save.
    void pointAfterSaveIsUnsaved()
    {
        w().Edit8->setText("100");
        w().BitBtn1->click();
        w().Timer1Timer();
        fx->prompts.fileNames = {fx->path("live.pem")};
        w().FileSave1->trigger();
        QVERIFY(w().DataSaved);
        const qint32 saved = w().Measurement.PointCount;
        w().Timer1Timer();
        QVERIFY(w().runInProgress());
        QVERIFY(w().Measurement.PointCount > saved);
        QVERIFY(!w().DataSaved);
        QCOMPARE(w().windowTitle(), QStringLiteral("Stepvane -  - [live.pem]"));
        fx->prompts.answers = {Answer::Cancel};
        w().FileExit1->trigger();
        QCOMPARE(fx->prompts.texts("warning"), QStringList{"Data not saved. Save?"});
        QVERIFY(w().runInProgress()); // cancelled: still measuring
        w().BitBtn3->click();
    }
};

STEPVANE_TEST(DocumentTest)
#include "document_test.moc"
