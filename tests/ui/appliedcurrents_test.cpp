#include "testmain.h"

#include "data/pemfile.h"
#include "support/programfixture.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using Answer = Prompts::Answer;

// A current typed during a run: it reaches the cell when it is committed,
// not digit by digit, and the measurement keeps when it was applied, in the
// file and in the journal.
class AppliedCurrentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            fx->tick();
    }
    // A run at 300 nA in which "600" is typed after some 5 s, a tick between
    // the keys, and committed with Return.
    void runWithTypedCurrent()
    {
        ui().currentEdit->setText(QStringLiteral("300"));
        ui().currentUnitBox->setCurrentIndex(1); // nA
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        ticks(45);
        ui().currentEdit->selectAll();
        for (const char* key : {"6", "0", "0"}) {
            QTest::keyClicks(ui().currentEdit, QLatin1String(key));
            ticks(2);
        }
        QTest::keyClick(ui().currentEdit, Qt::Key_Return);
        ticks(30);
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        QVERIFY2(fx->prompts.unexpected.isEmpty(), qPrintable(fx->prompts.unexpected.join(", ")));
        fx.reset();
    }

    void typedCurrentAppliedOnCommit()
    {
        runWithTypedCurrent();
        const AppliedRecord record = w().document().applied();
        QCOMPARE(record.size(), std::size_t(2));
        QCOMPARE(record[0].current, 3e-7);
        QCOMPARE(record[1].cause, AppliedChange::Cause::Typed);
        QCOMPARE(record[1].current, 6e-7);
        const double at = record[1].time;
        QVERIFY2(at > 5.0 && at < 6.0, qPrintable(QString::number(at)));
        // While "6" and "60" stood in the field, 300 nA flowed.
        for (const DataPoint& p : w().document().points().span()) {
            if (p.time < at)
                QCOMPARE(p.current, 3e-7);
            else if (p.time > at + 0.1)
                QCOMPARE(p.current, 6e-7);
        }
        const QString status = w().statusBar()->currentMessage();
        QVERIFY2(status.startsWith(QStringLiteral("Current 600 nA applied at ")) && status.endsWith(" s of the run."),
                 qPrintable(status));
        // Committing the same current again changes nothing.
        ui().currentEdit->setFocus();
        QTest::keyClick(ui().currentEdit, Qt::Key_Return);
        ticks(2);
        QCOMPARE(w().document().applied().size(), std::size_t(2));
    }

    // Saved and opened again, the points get the currents that flowed,
    // although the header names only the last one.
    void typedCurrentSurvivesSaveAndOpen()
    {
        runWithTypedCurrent();
        ui().stopButton->click();
        const std::vector<DataPoint> live(w().document().points().span().begin(),
                                           w().document().points().span().end());
        const AppliedRecord record = w().document().applied();
        const QString path = fx->path("typed.pem");
        fx->prompts.fileNames = {path};
        ui().saveAction->trigger();
        PemReadResult file;
        QString error;
        QVERIFY(readPemFile(path, file, &error));
        QVERIFY(file.applied == record);

        ui().newAction->trigger();
        w().openFile(path);
        QVERIFY(w().document().applied() == record);
        const std::span<const DataPoint> back = w().document().points().span();
        QCOMPARE(back.size(), live.size());
        for (std::size_t k = 0; k < back.size(); ++k) {
            const bool change = k > 0 && record[1].time > back[k - 1].time && record[1].time <= back[k].time;
            if (!change)
                QCOMPARE(back[k].current, live[k].current);
        }
    }

    // The journal keeps it too: a run left by a crash comes back with the
    // currents that flowed.
    void typedCurrentSurvivesRecovery()
    {
        runWithTypedCurrent();
        const AppliedRecord record = w().document().applied();
        const qint32 count = w().document().points().size();
        fx->prompts.answers = {Answer::Yes};
        fx->start(); // the program ends without Stop or close: a crash
        QCOMPARE(fx->prompts.count("question"), 1);
        QCOMPARE(w().document().points().size(), count);
        QVERIFY(w().document().applied() == record);
        const std::span<const DataPoint> back = w().document().points().span();
        QCOMPARE(back[10].current, 3e-7);
        QCOMPARE(back[back.size() - 2].current, 6e-7);
    }

    // A text that is no number is not put out; the status bar says why.
    void badTypedCurrentIsNotApplied()
    {
        ui().currentEdit->setText(QStringLiteral("300"));
        ui().runButton->click();
        ticks(3);
        ui().currentEdit->setText(QStringLiteral("3OO"));
        QTest::keyClick(ui().currentEdit, Qt::Key_Return);
        ticks(3);
        QCOMPARE(w().document().applied().size(), std::size_t(1));
        QVERIFY2(w().statusBar()->currentMessage().startsWith(QStringLiteral("Not applied: ")),
                 qPrintable(w().statusBar()->currentMessage()));
    }
};

STEPVANE_TEST(AppliedCurrentsTest)
#include "appliedcurrents_test.moc"
