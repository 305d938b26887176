#include "testmain.h"

#include "data/pemfile.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

// A programmed run through the main window: the status bar names the step,
// the current panel follows the program, and the currents come back from
// the program when the file (or the run journal) is opened.
class ProgramRunTest : public WindowTest {
    Q_OBJECT

    std::vector<double> currents()
    {
        std::vector<double> out;
        for (const DataPoint& p : w().document().points().span())
            out.push_back(p.current);
        return out;
    }

    // The run averages the set-point over each point's readings, the file
    // over its period: they differ only at a step change, by the few
    // readings that share the clock's count at the change (0.2 % here).
    static void compareCurrents(const std::vector<double>& measured, const std::vector<double>& opened)
    {
        QCOMPARE(opened.size(), measured.size());
        for (std::size_t k = 0; k < measured.size(); ++k)
            QVERIFY2(qAbs(opened[k] - measured[k]) <= 5e-3 * 1e-7,
                     qPrintable(QStringLiteral("point %1: %2 A measured, %3 A opened").arg(k).arg(measured[k]).arg(opened[k])));
    }

private slots:
    void reversalRunsAndComesBack()
    {
        ui().currentEdit->setText(QString());
        ui().programMemo->setPlainText(QStringLiteral("; reversal\nLevel 100,2\nLevel -100 nA, 2 s"));
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("100 nA"));
        QCOMPARE(w().statusBar()->currentMessage(), QStringLiteral("Step 1 of 2: Level 100 nA, 2.0 s left"));
        for (int i = 0; i < 10; ++i)
            tickRun(w());
        QVERIFY(w().statusBar()->currentMessage().startsWith(QStringLiteral("Step 1 of 2: Level 100 nA, ")));
        for (int i = 0; i < 1000 && w().runInProgress() && w().document().points().size() < 30; ++i)
            tickRun(w());
        QVERIFY(w().statusBar()->currentMessage().startsWith(QStringLiteral("Step 2 of 2: Level -100 nA, ")));
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("-100 nA"));
        // The program's end stops the run as Stop does, without a message.
        for (int i = 0; i < 100 && w().runInProgress(); ++i)
            tickRun(w());
        QVERIFY(!w().runInProgress());
        QCOMPARE(w().statusBar()->currentMessage(), QStringLiteral("The current program has ended."));
        QVERIFY2(fx->prompts.texts("error").isEmpty(), qPrintable(fx->prompts.texts("error").join('|')));
        const std::vector<double> measured = currents();
        QCOMPARE(measured.size(), std::size_t(40)); // 0 .. 3.9 s at 100 ms, as Stop if max time
        QCOMPARE(measured[5], 1e-7);
        QCOMPARE(measured[35], -1e-7);

        // The run journal holds the run as a file would: opened, it gives
        // the same currents.
        const QString journalCopy = fx->path(QStringLiteral("journal-copy.pem"));
        QVERIFY(QFile::copy(fx->path(QStringLiteral("stepvane-journal.pem")), journalCopy));

        const QString saved = fx->path(QStringLiteral("reversal.pem"));
        fx->prompts.fileNames = {saved};
        ui().saveAsAction->trigger();
        ui().newAction->trigger();
        QVERIFY(w().document().points().empty());
        w().openFile(saved);
        QCOMPARE(ui().programMemo->toPlainText(), QStringLiteral("; reversal\nLevel 100,2\nLevel -100 nA, 2 s"));
        QVERIFY(ui().currentEdit->text().isEmpty());
        compareCurrents(measured, currents());

        ui().newAction->trigger();
        w().openFile(journalCopy);
        compareCurrents(measured, currents());
    }

    // An empty field and a program of comments only: a run at 0 A, and the
    // current panel says 0, not a bare unit.
    void emptyFieldAndProgramRunAtZero()
    {
        ui().currentEdit->setText(QString());
        ui().programMemo->setPlainText(QStringLiteral("; nothing yet"));
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("0 nA"));
        for (int i = 0; i < 5; ++i)
            tickRun(w());
        QVERIFY(!w().document().points().empty());
        for (const DataPoint& p : w().document().points().span())
            QCOMPARE(p.current, 0.0);
        ui().stopButton->click();
    }

    // With a current in the field the memo is inert: a constant-current run.
    void currentInTheFieldIgnoresTheProgram()
    {
        ui().programMemo->setPlainText(QStringLiteral("Level 500,1"));
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        for (int i = 0; i < 30; ++i)
            tickRun(w());
        QVERIFY(w().runInProgress());
        for (const DataPoint& p : w().document().points().span())
            QCOMPARE(p.current, 1e-7);
        ui().stopButton->click();
    }

    // A pasted line of megabytes with an error: the message quotes its
    // start only, and nothing starts.
    void hugeLineIsQuotedShort()
    {
        ui().currentEdit->setText(QString());
        ui().programMemo->setPlainText(QStringLiteral("Level 100,") + QString(10 << 20, QLatin1Char('7')) +
                                QStringLiteral("x"));
        ui().runButton->click();
        QVERIFY(!w().runInProgress());
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].size() < 400, qPrintable(errors[0].left(400)));
        QVERIFY2(errors[0].contains(QStringLiteral("Line 1, \"Level 100,777")) && errors[0].contains(QStringLiteral("…\": the line has 10485771 characters; a program line may have at most 1000")),
                 qPrintable(errors[0]));
    }

    // A paste into a memo is measured before it reaches the memo: a line
    // longer than the memo takes, or more lines than it may hold, is
    // refused whole, at once, and the status bar says why; a fitting paste
    // goes in.
    void pasteIntoMemo_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        const QString megabytes = QStringLiteral("Level 100,") + QString(10 << 20, QLatin1Char('7'));
        QTest::newRow("program, 10 MB line") << "Memo2" << megabytes
                                             << "Nothing was pasted: it holds a line of 10485770 characters, "
                                                "and a line here may have 1000 at most.";
        QTest::newRow("program, too many lines")
            << "Memo2" << QStringLiteral("Level 100,1\r\n").repeated(int(ProgramLineLimit))
            << "Nothing was pasted: the text would then have 10001 lines, and it may have 10000 at most.";
        QTest::newRow("description, long line") << "Memo1" << QString(20000, QLatin1Char('d'))
                                                << "Nothing was pasted: it holds a line of 20000 characters, "
                                                   "and a line here may have 10000 at most.";
        QTest::newRow("program, fitting") << "Memo2" << QStringLiteral("\nLevel -100,5") << "";
    }
    void pasteIntoMemo()
    {
        QFETCH(QString, memo);
        QFETCH(QString, text);
        QFETCH(QString, said);
        auto* m = w().findChild<QPlainTextEdit*>(memo);
        QVERIFY(m);
        const QString before = m->toPlainText();
        m->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(text);
        m->paste();
        if (said.isEmpty()) {
            QCOMPARE(m->toPlainText(), before + text);
        } else {
            QCOMPARE(m->toPlainText(), before);
            QCOMPARE(w().statusBar()->currentMessage(), said);
        }
    }

    // A file whose program has a million lines opens with the first ten
    // thousand in the memo, and says so; a memo of more lines is refused at
    // Run without reading it.
    void millionLineProgram()
    {
        PemWriteInput in;
        in.header = {"0", "100", "s", "0", "200", "mV", "100", "ms", "0", "%", "", "nA"};
        in.program = QStringList(1000000, QStringLiteral("Level 100,1"));
        const std::vector<DataPoint> points{{0, 0, 0.01}, {0.1, 0, 0.02}};
        in.curve.points = points;
        in.curve.axes.timeFactor = in.curve.axes.potFactor = 1;
        const QString path = fx->path(QStringLiteral("long.pem"));
        QString error;
        QVERIFY(writePemFile(path, in, &error));
        w().openFile(path);
        QCOMPARE(ui().programMemo->blockCount(), int(ProgramLineLimit));
        QCOMPARE(w().document().points().size(), 2);
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{"The description or the current program had more than 10000 lines (0 and "
                             "1000000): only the first 10000 of each were taken. The file itself is unchanged."});
        ui().programMemo->appendPlainText(QStringLiteral("Level 100,1"));
        ui().runButton->click();
        QVERIFY(!w().runInProgress());
        QCOMPARE(fx->prompts.texts("error").last(),
                 QStringLiteral("The current program cannot run.\n\nThe current program has 10001 lines, more than "
                                "the 10000 a program may have. Repeat ... End runs lines many times over."));
    }
};

STEPVANE_TEST(ProgramRunTest)
#include "programrun_test.moc"
