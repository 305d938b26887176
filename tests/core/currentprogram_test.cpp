#include "testmain.h"

#include "core/currentprogram.h"

#include <QTest>

// The current program's language, the steps it makes, and how a run
// follows them in time.
class CurrentProgramTest : public QObject {
    Q_OBJECT

    // "Level 1e-07 A 10 s", "Linear -1e-06 A..1e-06 A 40 s limit 0.3 V", "Open 5 s".
    static QStringList summary(const std::vector<ProgramStep>& steps)
    {
        QStringList out;
        for (const ProgramStep& s : steps) {
            QString text;
            switch (s.kind) {
            case ProgramStep::Kind::Level: text = QStringLiteral("Level %1 A").arg(s.startCurrent); break;
            case ProgramStep::Kind::Linear:
                text = QStringLiteral("Linear %1 A..%2 A").arg(s.startCurrent).arg(s.endCurrent);
                break;
            case ProgramStep::Kind::Open: text = QStringLiteral("Open"); break;
            case ProgramStep::Kind::Close: text = QStringLiteral("Close"); break;
            }
            text += QStringLiteral(" %1 s").arg(s.duration);
            if (s.limit)
                text += QStringLiteral(" limit %1 V").arg(*s.limit);
            out << text;
        }
        return out;
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");
        // Numbers in the current field's unit (nA here), times in s, limits in the potential axis's (mV).
        QTest::newRow("the hint's example") << "Level 100,10" << QStringList{"Level 1e-07 A 10 s"} << "";
        QTest::newRow("units on the numbers") << "level 100 nA, 10 s" << QStringList{"Level 1e-07 A 10 s"} << "";
        QTest::newRow("minutes and micro") << "LEVEL -1 uA, 2 min" << QStringList{"Level -1e-06 A 120 s"} << "";
        QTest::newRow("ramp with units") << "Linear -1 uA, 1 uA, 50 nA/s" << QStringList{"Linear -1e-06 A..1e-06 A 40 s"} << "";
        QTest::newRow("ramp in the field's unit") << "Linear 0,100,5" << QStringList{"Linear 0 A..1e-07 A 20 s"} << "";
        QTest::newRow("open and close") << "Open 5\nclose 100 ms" << QStringList{"Open 5 s", "Close 0.1 s"} << "";
        QTest::newRow("limit in the axis unit") << "Level 100,10,300" << QStringList{"Level 1e-07 A 10 s limit 0.3 V"} << "";
        QTest::newRow("limit with its unit") << "Linear 0,-100,5,-0.2 V" << QStringList{"Linear 0 A..-1e-07 A 20 s limit -0.2 V"} << "";
        QTest::newRow("comments and blank lines") << "; reversal\n\n  Level 100,5 ; forward\n;" << QStringList{"Level 1e-07 A 5 s"} << "";
        QTest::newRow("nested repeats") << "Repeat 2\nLevel 100,1\nRepeat 2\nLevel -100,1\nEnd\nEnd\nOpen 1"
                                        << QStringList{"Level 1e-07 A 1 s", "Level -1e-07 A 1 s", "Level -1e-07 A 1 s",
                                                       "Level 1e-07 A 1 s", "Level -1e-07 A 1 s", "Level -1e-07 A 1 s", "Open 1 s"}
                                        << "";
        QTest::newRow("largest current") << "Level 1.8 mA,1" << QStringList{"Level 0.0018 A 1 s"} << "";

        QTest::newRow("unknown command") << "Level 100,10\n\nLevl 100,10" << QStringList{}
                                         << "Line 3, \"Levl 100,10\": unknown command; the commands are Level, Linear, Open, Close, Repeat, End";
        QTest::newRow("missing time") << "Level 100" << QStringList{}
                                      << "Line 1, \"Level 100\": Level takes a current, a time and an optional potential limit (Level current,time)";
        QTest::newRow("beyond the largest range") << "Level 5 mA,10" << QStringList{}
                                                  << "Line 1, \"Level 5 mA,10\": 5 mA is outside the instrument's largest range (-1.8 mA to 1.8 mA)";
        QTest::newRow("zero time") << "Level 100,0" << QStringList{} << "Line 1, \"Level 100,0\": the time must be greater than 0";
        QTest::newRow("negative time") << "Open -1" << QStringList{} << "Line 1, \"Open -1\": the time must be greater than 0";
        QTest::newRow("zero speed") << "Linear 0,100,0" << QStringList{} << "Line 1, \"Linear 0,100,0\": the speed must be greater than 0";
        QTest::newRow("negative speed") << "Linear 0,100,-5" << QStringList{} << "Line 1, \"Linear 0,100,-5\": the speed must be greater than 0";
        QTest::newRow("flat ramp") << "Linear 5,5,1" << QStringList{}
                                   << "Line 1, \"Linear 5,5,1\": the start and the end are the same current; for a constant current use Level";
        QTest::newRow("not a number") << "Level abc,10" << QStringList{} << "Line 1, \"Level abc,10\": \"abc\" is not a number";
        QTest::newRow("wrong unit") << "Level 100 kg,10" << QStringList{}
                                    << "Line 1, \"Level 100 kg,10\": \"kg\" is not a current unit (pA, nA, uA, mA, A)";
        QTest::newRow("time in a current unit") << "Open 5 nA" << QStringList{}
                                                << "Line 1, \"Open 5 nA\": \"nA\" is not a time unit (ms, s, min, h)";
        QTest::newRow("unclosed repeat") << "Repeat 3\nLevel 100,1" << QStringList{} << "Line 1, \"Repeat 3\": Repeat without an End";
        QTest::newRow("end alone") << "Level 100,1\nEnd" << QStringList{} << "Line 2, \"End\": End without a Repeat before it";
        QTest::newRow("fractional count") << "Repeat 2.5\nLevel 1,1\nEnd" << QStringList{}
                                          << "Line 1, \"Repeat 2.5\": the count must be a whole number of at least 1";
        QTest::newRow("too many steps") << "Repeat 1000000\nLevel 1,1\nEnd" << QStringList{}
                                        << "Line 1, \"Repeat 1000000\": the program would make more than 100000 steps";
        QTest::newRow("only comments") << "; nothing yet" << QStringList{}
                                       << "The current program has no steps: type a current, or program lines such as \"Level 100,10\"";
    }
    void parse()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, steps);
        QFETCH(QString, error);
        const ParsedProgram parsed = parseCurrentProgram(program.split(QLatin1Char('\n')), ProgramUnits{});
        QCOMPARE(parsed.error, error);
        QCOMPARE(summary(parsed.steps), steps);
    }

    void hasCommands()
    {
        QVERIFY(!programHasCommands({}));
        QVERIFY(!programHasCommands({"", "  ; a note"}));
        QVERIFY(programHasCommands({"", "Levl"}));
    }

    // Steps change at their programmed times, measured from the run's
    // start, whatever the readings' times; a ramp runs linearly.
    void followsTheSchedule()
    {
        const ParsedProgram p = parseCurrentProgram({"Level 100,10", "Linear 0,100,10", "Open 5"}, ProgramUnits{});
        QVERIFY(p.ok());
        ProgramRun run(p.steps);
        ProgramSetpoint s = run.at(0.0, 0.0);
        QVERIFY(s.stepBegan);
        QCOMPARE(s.step, 0);
        QCOMPARE(s.current, 1e-7);
        QCOMPARE(run.stepTimeLeft(2.5), 7.5);
        s = run.at(9.999, 0.0);
        QVERIFY(!s.stepBegan);
        QCOMPARE(s.current, 1e-7);
        s = run.at(10.0, 0.0);
        QVERIFY(s.stepBegan);
        QCOMPARE(s.step, 1);
        QCOMPARE(s.current, 0.0);
        s = run.at(15.0, 0.0);
        QCOMPARE(s.current, 5e-8);
        s = run.at(20.5, 0.0);
        QCOMPARE(s.step, 2);
        QVERIFY(s.open && s.stepBegan);
        QCOMPARE(s.current, 0.0);
        s = run.at(25.0, 0.0);
        QVERIFY(s.finished && run.finished());
        // A reading after a long gap passes every step it missed at once.
        ProgramRun late(p.steps);
        late.at(0.0, 0.0);
        QVERIFY(late.at(30.0, 0.0).finished);
    }

    // A limit ends its step at the first reading past it, in the direction
    // the current drives the potential; the next step counts from then.
    void limitEndsTheStep_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<double>("before"); // V, a reading short of the limit
        QTest::addColumn<double>("past");   // V, a reading past it
        QTest::newRow("anodic upwards") << "Level 100,100,300" << 0.29 << 0.30;
        QTest::newRow("cathodic downwards") << "Level -100,100,-300" << -0.29 << -0.31;
        QTest::newRow("ramp by its end's sign") << "Linear 0,-100,1,-300" << -0.1 << -0.4;
    }
    void limitEndsTheStep()
    {
        QFETCH(QString, first);
        QFETCH(double, before);
        QFETCH(double, past);
        const ParsedProgram p = parseCurrentProgram({first, "Level 50,10"}, ProgramUnits{});
        QVERIFY2(p.ok(), qPrintable(p.error));
        ProgramRun run(p.steps);
        QCOMPARE(run.at(0.0, 0.0).step, 0);
        QCOMPARE(run.at(4.0, before).step, 0);
        const ProgramSetpoint s = run.at(5.0, past);
        QVERIFY(s.stepBegan);
        QCOMPARE(s.step, 1);
        QCOMPARE(s.current, 5e-8);
        QCOMPARE(run.stepTimeLeft(5.0), 10.0);
        QVERIFY(run.at(15.0, 0.0).finished);
    }

    // A limit is tested against readings only, each taken under the step's
    // own set-point: not at the start (no reading yet), not at the reading
    // at which the step began (taken under the step before). A step whose
    // first own reading is past its limit ends there, and says so.
    void limitTestedAgainstOwnReadings()
    {
        const ParsedProgram p = parseCurrentProgram({"Level -1,20,10", "Level 100,5"}, ProgramUnits{});
        QVERIFY(p.ok());
        ProgramRun run(p.steps);
        const ProgramSetpoint start = run.start();
        QVERIFY(start.stepBegan && !start.finished);
        QCOMPARE(start.current, -1e-9);
        // The cell sits near 20 mV, above the cathodic step's 10 mV limit.
        for (double t = 0.001; t < 20.0; t += 0.5)
            QCOMPARE(run.at(t, 0.020).step, 0);
        ProgramSetpoint s = run.at(20.0, 0.020);
        QVERIFY(s.stepBegan && !s.endedByLimit);
        QCOMPARE(s.step, 1);

        // A step begun at a reading past its limit is not ended by it; its
        // first own reading past the limit ends it at once.
        const ParsedProgram q = parseCurrentProgram({"Level 100,10", "Level 100,10,50", "Level 50,10"}, ProgramUnits{});
        ProgramRun r(q.steps);
        r.start();
        s = r.at(10.0, 0.2);
        QVERIFY(s.stepBegan && !s.endedByLimit);
        QCOMPARE(s.step, 1);
        s = r.at(10.01, 0.2);
        QVERIFY(s.stepBegan && s.endedByLimit && s.firstReading);
        QCOMPARE(s.step, 2);
        // A limit passed after earlier readings under the step is no first reading.
        ProgramRun later(q.steps);
        later.start();
        later.at(10.0, 0.0);
        later.at(10.5, 0.01);
        s = later.at(11.0, 0.2);
        QVERIFY(s.endedByLimit && !s.firstReading);
    }

    // Where each step began as the points show it: at its programmed time,
    // or at the point that passed its limit.
    void stepSpans()
    {
        const ParsedProgram p = parseCurrentProgram({"Level 100,2", "Level -100,10,-300", "Open 1"}, ProgramUnits{});
        QVERIFY(p.ok());
        std::vector<DataPoint> points;
        for (int k = 0; k <= 60; ++k)
            points.push_back({k * 0.1, 0, k == 45 ? -0.4 : 0.0});
        const std::vector<ProgramStepSpan> spans = programStepSpans(p.steps, points);
        QCOMPARE(spans.size(), std::size_t(3));
        QCOMPARE(spans[0].start, 0.0);
        QCOMPARE(spans[0].end, 2.0);
        QVERIFY(!spans[0].endedByLimit);
        QCOMPARE(spans[1].start, 2.0);
        QCOMPARE(spans[1].end, 4.5);
        QVERIFY(spans[1].endedByLimit);
        QCOMPARE(spans[2].step, 2);
        QCOMPARE(spans[2].start, 4.5);
        QCOMPARE(spans[2].end, 5.5); // the open step's programmed end
    }

    // A file keeps times and potentials: the currents come back from the
    // program as the mean over each point's period.
    void currentsRebuiltFromTheProgram()
    {
        const ParsedProgram p = parseCurrentProgram({"Level 100,2", "Linear 0,100,50", "Level -100,10,-300"},
                                                    ProgramUnits{});
        QVERIFY(p.ok());
        std::vector<DataPoint> points{{0, 0, 0.1}, {1, 0, 0.1}, {2, 0, 0.1}, {3, 0, 0.0}, {4, 0, -0.4}, {5, 0, 0.0}};
        applyProgramCurrents(p.steps, points);
        std::vector<double> currents;
        for (const DataPoint& point : points)
            currents.push_back(point.current);
        QCOMPARE(currents[0], 1e-7);
        QCOMPARE(currents[1], 1e-7);
        QCOMPARE(currents[2], 1e-7);
        // 2..3 s: the 2 s ramp from 0 to 100 nA, its first half: mean 25 nA.
        QVERIFY(qAbs(currents[3] - 2.5e-8) < 1e-15);
        // 3..4 s: the ramp's second half (mean 75 nA).
        QVERIFY(qAbs(currents[4] - 7.5e-8) < 1e-15);
        // -400 mV at 4 s passed the last step's limit: it ended there.
        QCOMPARE(currents[5], 0.0);
    }
};

STEPVANE_TEST(CurrentProgramTest)
#include "currentprogram_test.moc"
