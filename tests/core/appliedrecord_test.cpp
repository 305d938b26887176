/*
 * Tests for the applied-change record. Each entry is written as a tab-separated line and must
 * parse back equal, and malformed lines must parse to nothing. A record of changes is turned into
 * per-point currents, a current at a single time, and stretches. The `change` helper builds
 * entries, and each data slot fills rows that its matching slot fetches.
 */
#include "testmain.h"

#include "core/appliedrecord.h"

#include <QTest>

#include <cmath>

// Registering AppliedChange as a metatype lets QTest hold it in a data column.
Q_DECLARE_METATYPE(AppliedChange)

namespace {

AppliedChange change(double time, double current, AppliedChange::Cause cause, AppliedChange::Kind kind,
                     int step = 0, double slope = 0)
{
    AppliedChange c;
    c.time = time;
    c.current = current;
    c.cause = cause;
    c.kind = kind;
    c.step = step;
    c.line = step;
    c.slope = slope;
    return c;
}

using Cause = AppliedChange::Cause;
using Kind = AppliedChange::Kind;

} // namespace

// The record of what a run applied: its lines in a file, and the currents
// and stretches rebuilt from it.
class AppliedRecordTest : public QObject {
    Q_OBJECT

private slots:
    // Every entry reads back exactly as it was written.
    void linesReadBack_data()
    {
        QTest::addColumn<AppliedChange>("entry");
        QTest::addColumn<QString>("text");
        // The fields are time, current, slope, then the cause and kind words. Numbers print in
        // their shortest form, so 1e-7 becomes "1e-07".
        QTest::newRow("constant start") << change(0, 1e-7, Cause::Start, Kind::Constant) << "0\t1e-07\t0\tstart constant";
        QTest::newRow("typed") << change(18.0035, 6e-7, Cause::Typed, Kind::Constant) << "18.0035\t6e-07\t0\ttyped constant";
        AppliedChange limit = change(44.9121, -1e-7, Cause::Step, Kind::Level, 2);
        limit.limit = true;
        QTest::newRow("after a limit") << limit << "44.9121\t-1e-07\t0\tnext level step 2 line 2 after limit";
        // The end entry's text has current 0 and the word "end" in place of a cause and kind.
        AppliedChange first = programEnd(0.000123456789);
        first.limit = first.firstReading = true;
        QTest::newRow("end at a first reading") << first << "0.000123456789\t0\t0\tend after limit at first reading";
        // 0.1 + 0.2 is 0.30000000000000004 in double, and the text keeps all 17 digits so the
        // parsed time compares exactly equal.
        QTest::newRow("ramp") << change(0.1 + 0.2, 3e-9, Cause::Step, Kind::Linear, 3, 1e-8)
                              << "0.30000000000000004\t3e-09\t1e-08\tnext linear step 3 line 3";
        QTest::newRow("open") << change(20, 0, Cause::Step, Kind::Open, 2) << "20\t0\t0\tnext open step 2 line 2";
    }
    void linesReadBack()
    {
        QFETCH(AppliedChange, entry);
        QFETCH(QString, text);
        QCOMPARE(appliedLineText(entry), text);
        const std::optional<AppliedChange> read = parseAppliedLine(text);
        QVERIFY(read);
        // The round trip must restore every field, including both flags.
        QVERIFY(*read == entry);
    }

    void badLinesAreNoEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("three fields") << "1\t2\tstart constant";
        // A comma as the decimal mark is rejected.
        QTest::newRow("time not a number") << "1,5\t1e-7\t0\tstart constant";
        QTest::newRow("unknown cause") << "1\t1e-7\t0\tbegin constant";
        QTest::newRow("unknown kind") << "1\t1e-7\t0\tnext pulse step 2";
        QTest::newRow("step without number") << "1\t1e-7\t0\tnext level step";
        // A number that is not finite is rejected as a current.
        QTest::newRow("infinite current") << "1\tinf\t0\ttyped constant";
    }
    void badLinesAreNoEntries()
    {
        QFETCH(QString, text);
        QVERIFY(!parseAppliedLine(text));
    }

    // Points wholly under one set-point get it exactly; a point whose period
    // holds a change gets the mean over its period; a ramp the mean of its
    // stretch.
    void currentsFromTheRecord()
    {
        // The record has 3e-7 A from 0 s, 6e-7 A from 1.25 s, a ramp from 0 A at 1e-7 A/s from 3.0
        // s, and the end at 4.0 s. The points lie every 0.5 s from 0 to 5 s, and each point's
        // period runs from the previous point's time to its own.
        const AppliedRecord record{change(0, 3e-7, Cause::Start, Kind::Constant),
                                   change(1.25, 6e-7, Cause::Typed, Kind::Constant),
                                   change(3.0, 0, Cause::Step, Kind::Linear, 2, 1e-7), programEnd(4.0)};
        std::vector<DataPoint> points;
        for (int k = 0; k <= 10; ++k)
            points.push_back({k * 0.5, 0, 0});
        applyAppliedCurrents(record, points);
        QCOMPARE(points[0].current, 3e-7);
        QCOMPARE(points[2].current, 3e-7);               // 0.5 .. 1.0 s
        // The change at 1.25 s splits 1.0..1.5 s in half, so the mean is 4.5e-7 A.
        QCOMPARE(points[3].current, 0.5 * (3e-7 + 6e-7)); // 1.0 .. 1.5 s: the change at 1.25 s
        QCOMPARE(points[4].current, 6e-7);
        QCOMPARE(points[6].current, 6e-7);
        // Over 3.0..3.5 s the ramp rises from 0 to 5e-8 A, a mean of 2.5e-8 A, and then from 5e-8
        // to 1e-7 A, a mean of 7.5e-8 A. The means are compared within a tolerance.
        QVERIFY(std::fabs(points[7].current - 2.5e-8) < 1e-20); // 3.0 .. 3.5 s of the ramp: its mean
        QVERIFY(std::fabs(points[8].current - 7.5e-8) < 1e-20);
        QCOMPARE(points[9].current, 0.0); // after the program's end
        // A change applies from its own time onwards: 1.0 s still gets 3e-7 A, and 1.25 s already
        // gets 6e-7 A.
        QCOMPARE(appliedCurrentAt(record, 1.0), 3e-7);
        QCOMPARE(appliedCurrentAt(record, 1.25), 6e-7);
        QCOMPARE(appliedCurrentAt(record, 3.5), 5e-8);
    }

    // The stretches of the record, with the step that ended at its limit.
    void segments()
    {
        AppliedChange second = change(44.9, -1e-7, Cause::Step, Kind::Level, 2);
        second.limit = true;
        AppliedChange end = programEnd(45.0);
        end.limit = end.firstReading = true;
        const AppliedRecord record{change(0, 1e-7, Cause::Start, Kind::Level, 1), second, end};
        const std::vector<AppliedSegment> s = appliedSegments(record, 50);
        QCOMPARE(s.size(), std::size_t(3));
        // The first stretch ends at the second entry's time. The limit flag on the entry that
        // begins a stretch marks the stretch before it as ended by a limit.
        QCOMPARE(s[0].end, 44.9);
        QVERIFY(s[0].endedByLimit && !s[0].endedAtFirstReading);
        QVERIFY(s[1].endedByLimit && s[1].endedAtFirstReading);
        QVERIFY(!s[2].flowing());
        // A Level start followed by a Level step is not constant, while a lone constant start is.
        QVERIFY(!constantThroughout(record));
        QVERIFY(constantThroughout(AppliedRecord{change(0, 1e-7, Cause::Start, Kind::Constant)}));
    }
};

STEPVANE_TEST(AppliedRecordTest)
#include "appliedrecord_test.moc"
