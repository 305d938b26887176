#include "testmain.h"

#include "analysis/programanalysis.h"
#include "analysis/transitionuncertainty.h"
#include "core/curvesnapshot.h"
#include "support/chronopotentiogram.h"

#include <QTest>
#include <cmath>

namespace {

// A run at 200 nA whose current was typed again and again (the same
// value, every 10 ms for its first 40 s, far faster than its points): a
// record of many changes, one wave at 600 s.
struct ManyChanges {
    std::vector<DataPoint> points;
    AppliedRecord record;

    explicit ManyChanges(int typed)
    {
        synthetic::Curve c;
        c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true}};
        c.noise = 0.001;
        c.current = 200e-9;
        c.period = 1;
        c.duration = 800;
        points = c.points();
        AppliedChange start;
        start.current = 200e-9;
        record.push_back(start);
        for (int k = 1; k <= typed; ++k) {
            AppliedChange change = start;
            change.time = 0.01 * k;
            change.cause = AppliedChange::Cause::Typed;
            record.push_back(change);
        }
    }
};

} // namespace

// A record of thousands of changes: every stretch is a step of its own, the
// steps without room for a transition cost no transition, and the details
// stay a text for reading.
class ManyChangesTest : public QObject {
    Q_OBJECT

private slots:
    void everyStepOneTransition()
    {
        const ManyChanges run(4000);
        const CurveSnapshot curve = wholeRunCurve(run.points, run.record);
        ProgramAnalysis analysis = analyseAppliedSteps(curve, run.record, TransitionMethod::Steepest);
        addUncertainties(analysis, curve, TransitionMethod::Steepest);
        QCOMPARE(analysis.steps.size(), std::size_t(4001));
        QCOMPARE(analysis.transitions.size(), std::size_t(1));
        for (std::size_t i = 0; i + 1 < analysis.steps.size(); ++i)
            QVERIFY(!analysis.steps[i].found && !analysis.transitionOf(analysis.steps[i]));
        const StepTransition& last = analysis.steps.back();
        QVERIFY(last.found);
        QVERIFY2(std::fabs(last.tau - 560) < 2, qPrintable(QString::number(last.tau)));
        const Transition* found = analysis.transitionOf(last);
        QVERIFY(found);
        QCOMPARE(found->potential, last.potential);
        QVERIFY(last.tauUncertainty > 0);
        QCOMPARE(found->timeUncertainty, last.tauUncertainty);
        QVERIFY2(programAnalysisText(analysis, curve).startsWith(QStringLiteral("Current from 40.00 s: τ ")),
                 qPrintable(programAnalysisText(analysis, curve)));
    }

    // The first steps, one line each, then how many more: the step with the
    // transition lies beyond them, in the panel's line still.
    void detailsListTheFirstSteps()
    {
        const ManyChanges run(4000);
        const CurveSnapshot curve = wholeRunCurve(run.points, run.record);
        const ProgramAnalysis analysis = analyseAppliedSteps(curve, run.record, TransitionMethod::Steepest);
        const QStringList lines = programAnalysisDetails(analysis, curve).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), qsizetype(ProgramDetailsMaxSteps) + 1);
        QCOMPARE(lines.front(), QStringLiteral("Current (Current 200.0 nA, from 0 s): no transition"));
        QCOMPARE(lines.back(), QStringLiteral("+3001 more steps (stepvane --analyze lists every one)"));

        // Up to the bound every step has its line, as always.
        const ManyChanges fewer(int(ProgramDetailsMaxSteps) - 1);
        const CurveSnapshot whole = wholeRunCurve(fewer.points, fewer.record);
        const QStringList all =
            programAnalysisDetails(analyseAppliedSteps(whole, fewer.record, TransitionMethod::Steepest), whole)
                .split(QLatin1Char('\n'));
        QCOMPARE(all.size(), qsizetype(ProgramDetailsMaxSteps));
        QVERIFY2(all.back().startsWith(QStringLiteral("Current (Current 200.0 nA, from 9.990 s): τ ")),
                 qPrintable(all.back()));
    }
};

STEPVANE_TEST(ManyChangesTest)
#include "manychanges_test.moc"
