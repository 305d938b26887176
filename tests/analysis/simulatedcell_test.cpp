#include "testmain.h"

#include "analysis/analysistext.h"
#include "analysis/conductance.h"
#include "analysis/transitiontime.h"
#include "analysis/transitionuncertainty.h"
#include "support/cellprogram.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// The simulated cell with a double layer of 10 nF (SimulatedCellProgram's
// default): its charging then takes a negligible part of the current near
// the transition, and the steepest rise falls on the Sand time that the
// cell's parameters give (40 s at 100 nA). With the default 1 uF it lags
// the Sand time by about 10 % at 100 nA, which is the cell's physics, not
// the analysis.

} // namespace

// Measurements of the simulated cell driven through the main window, tick
// by tick as its acquisition timer would, and the results in analysisPanel.
class SimulatedCellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedCellProgram> cell;
    MainWindow& w() { return cell->main(); }
    MainWindowWidgets& ui() { return controls(w()); }

    // A run at `nanoamperes` over a time axis of `seconds`, to its planned end.
    void measure(const char* nanoamperes, const char* seconds)
    {
        ui().timeMaxEdit->setText(QString::fromLatin1(seconds));
        ui().currentEdit->setText(QString::fromLatin1(nanoamperes));
        ui().stopAtAxisEndAction->setChecked(true);
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        w().redrawTick(); // the redraw Run asks for
        for (int i = 0; i < 5; ++i)
            tickRun(w());
        QVERIFY(ui().analysisPanel->text().isEmpty()); // no result while measuring
        w().redrawTick();
        QVERIFY(ui().analysisPanel->text().isEmpty());
        for (int i = 0; i < 5000 && w().runInProgress(); ++i)
            tickRun(w());
        QVERIFY(!w().runInProgress());
    }

private slots:
    void init() { cell = std::make_unique<SimulatedCellProgram>(); }
    void cleanup() { cell.reset(); }

    // τ at 100 nA and 200 nA within 2 %, and the same i·τ^½ within 2 %.
    void twoCurrentsFollowSandsLaw()
    {
        const double sand = 1e-7 * std::sqrt(40.0); // the cell's I·τ^½, A·s^½

        measure("100", "100");
        const TransitionAnalysis found100 = findTransitions(w().curveSnapshot());
        QCOMPARE(found100.outcome, TransitionOutcome::Found);
        const Transition at100 = *found100.first();
        QVERIFY2(std::fabs(at100.time - 40) < 0.02 * 40, qPrintable(QString::number(at100.time)));
        // Stop put the result into analysisPanel in the axis units, with the method.
        QVERIFY2(ui().analysisPanel->text().startsWith(QStringLiteral("τ ")), qPrintable(ui().analysisPanel->text()));
        QVERIFY2(ui().analysisPanel->text().endsWith(QStringLiteral("(steepest), iτ½ ") +
                                             siText(at100.sandProduct, QStringLiteral("A·s½")) +
                                             QStringLiteral(" anodic")),
                 qPrintable(ui().analysisPanel->text()));

        // The next run, on the same instrument, starts from a stirred cell.
        cell->prompts.answers.push_back(Prompts::Answer::No); // "Data not saved. Save?"
        measure("200", "25");
        const TransitionAnalysis found200 = findTransitions(w().curveSnapshot());
        QCOMPARE(found200.outcome, TransitionOutcome::Found);
        const Transition at200 = *found200.first();
        QVERIFY2(std::fabs(at200.time - 10) < 0.02 * 10, qPrintable(QString::number(at200.time)));

        QVERIFY(std::fabs(at100.sandProduct - at200.sandProduct) < 0.02 * sand);
        QVERIFY(std::fabs(at200.sandProduct - sand) < 0.02 * sand);
    }

    // After Stop, a zoom (the axis fields rewritten, then the redraw) and the
    // analysis choice each give analysisPanel its new result; a point pick asks for
    // the text at the picked index.
    void panelFollowsZoomAndChoice()
    {
        measure("200", "25");
        const QString full = ui().analysisPanel->text();
        QVERIFY(full.startsWith(QStringLiteral("τ ")));

        ui().timeMinEdit->setText(QStringLiteral("15"));
        ui().timeMaxEdit->setText(QStringLiteral("25"));
        w().redrawTick();
        QCOMPARE(ui().analysisPanel->text(), QStringLiteral("No transition")); // past the transition

        ui().timeMinEdit->setText(QStringLiteral("5"));
        ui().timeMaxEdit->setText(QStringLiteral("15"));
        w().redrawTick();
        QVERIFY(ui().analysisPanel->text().startsWith(QStringLiteral("τ ")));

        const qint32 k = 100; // 10 s
        QVERIFY(w().analysisTextAt(k).endsWith(QStringLiteral(" mV/s")));

        ui().conductanceAnalysisAction->trigger();
        QVERIFY(ui().analysisPanel->text().startsWith(QStringLiteral("Mean G ")));
        const DataPoint& p = w().document().points()[size_t(k)];
        QCOMPARE(w().analysisTextAt(k),
                 QStringLiteral("G ") + siText(p.current / p.potential, QStringLiteral("S")));

        ui().conductanceGraphAction->trigger();
        QVERIFY(ui().analysisPanel->text().contains(QStringLiteral(" … ")));

        ui().slopeAnalysisAction->trigger();
        QVERIFY(ui().analysisPanel->text().startsWith(QStringLiteral("τ ")));
    }

    // The Options menu's method names itself in analysisPanel and places τ by its
    // rule: the foot before the steepest point, the half height near it. The
    // choice is a radio item, kept in the settings for the next start.
    void methodChoiceShowsAndIsKept()
    {
        measure("200", "25");
        const CurveSnapshot curve = w().curveSnapshot();
        const Transition steepest = *findTransitions(curve, TransitionMethod::Steepest).first();
        QVERIFY(ui().transitionMethodItems[0]->isChecked());

        ui().transitionMethodItems[1]->trigger();
        QCOMPARE(w().transitionMethod(), TransitionMethod::Tangents);
        QVERIFY(!ui().transitionMethodItems[0]->isChecked());
        const Transition foot = *findTransitions(curve, TransitionMethod::Tangents).first();
        QCOMPARE(ui().analysisPanel->text(), transitionText(findTransitionsWithUncertainty(curve, TransitionMethod::Tangents), curve));
        QVERIFY2(ui().analysisPanel->text().contains(QStringLiteral(" s (tangents), iτ½ ")), qPrintable(ui().analysisPanel->text()));
        QVERIFY2(foot.time < steepest.time && foot.time > 0.8 * steepest.time, qPrintable(QString::number(foot.time)));

        ui().transitionMethodItems[2]->trigger();
        QVERIFY(ui().analysisPanel->text().contains(QStringLiteral("(half height)")));
        cell->prompts.answers.push_back(Prompts::Answer::No); // the run is not saved
        w().close();
        cell->start();
        QCOMPARE(w().transitionMethod(), TransitionMethod::HalfHeight);
        QVERIFY(ui().transitionMethodItems[2]->isChecked());
    }
};

STEPVANE_TEST(SimulatedCellTest)
#include "simulatedcell_test.moc"
