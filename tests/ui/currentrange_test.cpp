#include "testmain.h"

#include "core/currentprogram.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Only currents the galvanostat can force are put out or recorded: a
// current typed before Run, one typed during a run, --current, and a
// program line (in the window and in measure) are checked by one rule
// against the instrument's ranges, and refused with its message beyond them.
class CurrentRangeTest : public WindowTest {
    Q_OBJECT
    struct Measured {
        int exitCode = -1;
        QString errors;
        QStringList lines;
    };
    // `stepvane measure` on the simulated instrument for 300 ms.
    Measured measure(const QStringList& more)
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(STEPVANE_PROGRAM),
                QStringList{QStringLiteral("measure"), QStringLiteral("--simulate"),
                            QStringLiteral("--settings=") + dir.path(), QStringLiteral("--time=300 ms"),
                            QStringLiteral("--output=") + dir.filePath(QStringLiteral("run.pem"))} +
                    more);
        Measured m;
        if (!p.waitForFinished(60000))
            return m;
        m.exitCode = p.exitCode();
        m.errors = QString::fromUtf8(p.readAllStandardError());
        m.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return m;
    }

private slots:
    void oneRuleEverywhere_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("nanoamperes"); // the current as typed, in nA
        QTest::addColumn<double>("amperes");
        QTest::addColumn<bool>("flows");
        const struct {
            const char* name;
            const char* text;
            double amperes;
            bool flows;
        } currents[] = {
            {"5 mA", "5000000", 5e-3, false},
            {"-1.9 mA", "-1900000", -1.9e-3, false},
            {"1e300 nA", "1e300", 1e291, false},
            {"1.8 mA", "1800000", 1.8e-3, true},
            {"-1.8 mA", "-1800000", -1.8e-3, true},
        };
        for (const char* where : {"window", "typed during a run", "window program", "measure", "measure program"})
            for (const auto& c : currents)
                QTest::addRow("%s, %s", where, c.name) << where << c.text << c.amperes << c.flows;
    }
    void oneRuleEverywhere()
    {
        QFETCH(QString, where);
        QFETCH(QString, nanoamperes);
        QFETCH(double, amperes);
        QFETCH(bool, flows);
        const QString message = currentRangeError(amperes);
        QCOMPARE(message.isEmpty(), flows);
        if (!flows)
            QVERIFY2(message.endsWith(QStringLiteral(" is outside the instrument's largest range (-1.8 mA to 1.8 mA)")),
                     qPrintable(message));

        if (where.startsWith(QStringLiteral("measure"))) {
            QStringList arguments;
            QTemporaryDir dir;
            if (where == QStringLiteral("measure program")) {
                const QString path = dir.filePath(QStringLiteral("program.txt"));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QStringLiteral("Level %1 nA, 10\n").arg(nanoamperes).toUtf8());
                file.close();
                arguments << QStringLiteral("--program=") + path;
            } else {
                arguments << QStringLiteral("--current=%1 nA").arg(nanoamperes);
            }
            const Measured m = measure(arguments);
            QCOMPARE(m.exitCode, flows ? 0 : 1);
            if (!flows) {
                QVERIFY2(m.errors.contains(message), qPrintable(m.errors));
                QVERIFY(m.lines.isEmpty());
                return;
            }
            QVERIFY(m.lines.size() > 1);
            for (qsizetype i = 1; i < m.lines.size(); ++i)
                QCOMPARE(m.lines[i].section(QLatin1Char(','), 1, 1).toDouble(), amperes);
            return;
        }

        ui().currentUnitBox->setCurrentIndex(1); // nA
        if (where == QStringLiteral("typed during a run")) {
            ui().currentEdit->setText(QStringLiteral("100"));
            ui().runButton->click();
            QVERIFY(w().runInProgress());
            tickRun(w());
            ui().currentEdit->setText(nanoamperes);
            ui().currentEdit->setFocus();
            QTest::keyClick(ui().currentEdit, Qt::Key_Return);
            for (int i = 0; i < 5; ++i)
                tickRun(w());
            const AppliedRecord record = w().document().applied();
            const double last = w().document().points().back().current;
            ui().stopButton->click();
            if (flows) {
                QCOMPARE(record.size(), std::size_t(2));
                QCOMPARE(record[1].current, amperes);
                QCOMPARE(last, amperes);
            } else {
                QCOMPARE(w().statusBar()->currentMessage(), QStringLiteral("Not applied: ") + message);
                QCOMPARE(record.size(), std::size_t(1));
                QCOMPARE(last, 1e-7);
            }
            QVERIFY(fx->prompts.asked.empty());
            return;
        }

        if (where == QStringLiteral("window program")) {
            ui().currentEdit->clear();
            ui().programMemo->setPlainText(QStringLiteral("Level %1, 10").arg(nanoamperes));
        } else {
            ui().currentEdit->setText(nanoamperes);
        }
        ui().runButton->click();
        QCOMPARE(w().runInProgress(), flows);
        if (flows) {
            tickRun(w());
            QCOMPARE(w().document().points().back().current, amperes);
            ui().stopButton->click();
            QVERIFY(fx->prompts.asked.empty());
            return;
        }
        const QStringList errors = fx->prompts.texts("error");
        QCOMPARE(errors.size(), 1);
        if (where == QStringLiteral("window"))
            QCOMPARE(errors[0], message);
        else
            QVERIFY2(errors[0].contains(message), qPrintable(errors[0]));
        QVERIFY(!fx->instrument.galvanostatOn());
        QVERIFY(w().document().points().empty());
    }
};

STEPVANE_TEST(CurrentRangeTest)
#include "currentrange_test.moc"
