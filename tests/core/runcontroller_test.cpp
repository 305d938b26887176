/*
 * Tests the static helpers of RunController without starting a run. These decide whether a current
 * text is accepted, how far the time axis grows to hold the newest time, and what the status line
 * says for a running program step. They also produce the texts for refused periods, oversized runs
 * and missed periods. The programStatus case steps a ProgramRun over parsed steps to obtain the
 * step index and end time it passes in.
 */
#include "testmain.h"

#include "core/runcontroller.h"

#include <QTest>

// The run's start checks and the one table from the reason a run ended to
// what the user is told.
class RunControllerTest : public QObject {
    Q_OBJECT
private slots:
    void currentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty: a run at 0 A") << "" << true;
        QTest::newRow("number") << "100" << true;
        QTest::newRow("exponent and sign") << "-2.5e3" << true;
        QTest::newRow("word") << "abc" << false;
        // A decimal comma or a program command line is refused even though it contains digits.
        QTest::newRow("decimal comma") << "0,5" << false;
        QTest::newRow("program command") << "Level 10,5" << false;
    }
    void currentText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const QString refused = RunController::currentTextError(text);
        QCOMPARE(refused.isEmpty(), accepted);
        // A refusal begins by quoting the typed text, so the user sees exactly what was refused.
        if (!accepted)
            QVERIFY(refused.startsWith(QStringLiteral("The current \"%1\" is not a number.").arg(text)));
    }

    void timeAxisGrowth_data()
    {
        QTest::addColumn<double>("timeMin");
        QTest::addColumn<double>("timeMax");
        QTest::addColumn<double>("lastTime");
        QTest::addColumn<double>("end");
        // The end doubles the span from timeMin until lastTime is no longer past it: 0..100 with
        // 650 grows to 200, 400, then 800. From 50..100 with 120, the span of 50 gives 150. A time
        // equal to the end needs no growth.
        QTest::newRow("on the axis") << 0.0 << 100.0 << 99.9 << 100.0;
        QTest::newRow("at the end") << 0.0 << 100.0 << 100.0 << 100.0;
        QTest::newRow("just past: doubles") << 0.0 << 100.0 << 100.1 << 200.0;
        QTest::newRow("far past: doubles until it holds") << 0.0 << 100.0 << 650.0 << 800.0;
        QTest::newRow("from a minimum") << 50.0 << 100.0 << 120.0 << 150.0;
        // A backwards axis, NaN or infinity leaves the end unchanged, since doubling could never
        // reach such a time.
        QTest::newRow("backwards axis stays") << 100.0 << 0.0 << 150.0 << 0.0;
        QTest::newRow("not a number stays") << 0.0 << 100.0 << qQNaN() << 100.0;
        QTest::newRow("infinite time stays") << 0.0 << 100.0 << qInf() << 100.0;
    }
    void timeAxisGrowth()
    {
        QFETCH(double, timeMin);
        QFETCH(double, timeMax);
        QFETCH(double, lastTime);
        QFETCH(double, end);
        QCOMPARE(RunController::grownTimeAxisEnd(timeMin, timeMax, lastTime), end);
    }

    // The status bar's line for the step in progress, from where the
    // program stands (as the acquisition reports it).
    void programStatus()
    {
        const std::vector<ProgramStep> steps =
            parseCurrentProgram({"Level 100,10", "Repeat 2", "Level -100,20,-300", "End"}, ProgramUnits{}).steps;
        // With no steps there is nothing to describe, even at step index 0.
        QCOMPARE(RunController::programStatus({}, {0, 10}, 0, ProgramUnits{}), QString());
        ProgramRun run(steps);
        // Moves the run to time t, then passes its step index and the absolute time the step ends,
        // which is t plus the time left.
        auto status = [&](double t) {
            run.at(t, 0);
            return RunController::programStatus(steps, {run.stepIndex(), t + run.stepTimeLeft(t)}, t, ProgramUnits{});
        };
        QCOMPARE(RunController::programStatus(steps, {-1, 0}, 0, ProgramUnits{}), QString()); // not started
        status(0);
        // At 2.5 s the 10 s first step has 7.5 s left, and the default ProgramUnits show the level
        // in nA.
        QCOMPARE(status(2.5), QStringLiteral("Step 1 of 3: Level 100 nA, 7.5 s left"));
        // At 12.34 s the second step began at 10, so 20 - 2.34 = 17.66, shown as 17.7. Its third
        // value, -300, is the potential that may end the step earlier.
        QCOMPARE(status(12.34), QStringLiteral("Step 2 of 3: Level -100 nA, up to 17.7 s left or until -300 mV"));
        QCOMPARE(status(100), QString());
    }

    void endMessages_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("message");
        // A planned end, or no end at all, gives no message.
        QTest::newRow("continue") << int(TickEnd::Continue) << "";
        QTest::newRow("planned end") << int(TickEnd::PlannedEnd) << "";
        QTest::newRow("program end") << int(TickEnd::ProgramEnd) << "";
        QTest::newRow("point limit") << int(TickEnd::PointLimit)
                                     << "The measurement was stopped after 1234 points: a measurement holds at "
                                        "most 2147483647 points. The points measured are kept.";
        QTest::newRow("no memory") << int(TickEnd::NoMemory)
                                   << "The measurement was stopped after 1234 points: there is no memory for "
                                      "more. The points measured are kept.";
        QTest::newRow("clock stopped") << int(TickEnd::ClockStopped)
                                       << "Timer module error: the instrument clock stopped, so the measurement "
                                          "was stopped after 1234 points. The points measured are kept.";
        QTest::newRow("converter busy") << int(TickEnd::ConverterBusy)
                                        << "Converter module error: the QLM-640 did not finish a potential "
                                           "conversion, so the measurement was stopped after 1234 points. The "
                                           "points measured are kept.";
        // Only the port failure inserts the third argument, the source's error text, and it says
        // the points measured before are kept.
        QTest::newRow("port failed") << int(TickEnd::SourceFailed)
                                     << "The measurement was stopped after 1234 points: /dev/parport0: gone. The "
                                        "points measured before are kept.";
    }
    void endMessages()
    {
        QFETCH(int, end);
        QFETCH(QString, message);
        QCOMPARE(RunController::endMessage(TickEnd(end), 1234, "/dev/parport0: gone"), message);
    }

    // A period shorter than one reading is refused with the shortest one.
    void periodShorterThanAReading()
    {
        QCOMPARE(RunController::periodError(0.12e-3, 75e-6), QString());
        QCOMPARE(RunController::periodError(1e-5, 0), QString()); // reading time not known
        QCOMPARE(RunController::periodError(0.1e-3, 74.2e-6),
                 QStringLiteral("The period 0.1 ms is too short for the instrument, whose readings take "
                                "0.0742 ms: some periods would have no reading at all. The shortest period this "
                                "instrument allows is 0.12 ms."));
        // A count of -1 gets the message that the run does not fit in 2147483647 points.
        QCOMPARE(RunController::plannedCountError(-1),
                 QStringLiteral("A run of more than 2147483647 points (time axis maximum / period) does not fit "
                                "in memory. Shorten the time axis or lengthen the period."));
        // No missed periods give no message; otherwise the text starts with the count and the
        // length of one period.
        QCOMPARE(RunController::missedPeriodsMessage(0, 0.1), QString());
        QVERIFY(RunController::missedPeriodsMessage(12, 0.1).startsWith(QStringLiteral("12 of the run's periods (0.1 s each)")));
    }
};

STEPVANE_TEST(RunControllerTest)
#include "runcontroller_test.moc"
