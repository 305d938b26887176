// The analysis result panel: what the chosen analysis gives for the curve
// on the time axis, and for a picked point; the choice of how the slope
// analysis places τ.
#include "analysis/analysistext.h"
#include "mainwindow.h"
#include "ui/analysisresultswindow.h"
#include "ui/sandplotwindow.h"

#include <QActionGroup>
#include <QLabel>

// Idle: the result over the points on the time axis. A run shows none (its
// curve is not finished), and a run's tick never computes one. After each
// full redraw the pick context is built too (one pass over the points), so
// that a picked point's result filters only from the checkpoint before its
// window. `slope`: the slope analysis already made of this curve by the
// redraw, not made again.
void MainWindow::showAnalysis(const CurveAnalysis* made)
{
    if (runInProgress()) {
        pickContext_ = {};
        analysisPanel->clear();
        analysisDetails_.clear();
        if (analysisResults_)
            analysisResults_->setResult({});
        return;
    }
    const CurveSnapshot curve = curveSnapshot();
    pickContext_ = pickContext(analysisMode_, curve);
    const CurveAnalysis analysis = made ? *made : curveAnalysis(curve);
    analysisPanel->setText(analysis.text);
    // The whole result (every transition, the diagnostics) is read in the
    // panel's tip and in the results window.
    analysisDetails_ = analysis.details;
    analysisPanel->setToolTip(analysisDetails_.isEmpty() ? analysisPanel->statusTip() : analysisDetails_);
    if (analysisResults_)
        analysisResults_->setResult(analysisDetails_);
}

void MainWindow::showAnalysisResults()
{
    if (!analysisResults_)
        analysisResults_ = new AnalysisResultsWindow(this);
    analysisResults_->setResult(analysisDetails_);
    analysisResults_->show();
    analysisResults_->raise();
    analysisResults_->activateWindow();
}

CurveAnalysis MainWindow::curveAnalysis(const CurveSnapshot& curve) const
{
    if (runInProgress())
        return {};
    // What the run applied; for a file that keeps no record, what its
    // program (the memo) would have applied at the points' times.
    if (!curve.applied.empty())
        return analyseCurve(analysisMode_, curve, curve.applied, transitionMethod_);
    const ParsedProgram program = runProgram();
    const AppliedRecord rebuilt = program.ok() && !program.steps.empty()
        ? recordFromProgram(program.steps, curve.points)
        : AppliedRecord();
    return analyseCurve(analysisMode_, curve, rebuilt, transitionMethod_);
}

QString MainWindow::analysisTextAt(qint32 index) const
{
    return pointAnalysisText(analysisMode_, curveSnapshot(), index, &pickContext_);
}

// Three radio items below the analysis choices; the choice is stored in
// the settings ("Setup", "Transition method") and shows at once.
void MainWindow::connectTransitionMethodItems()
{
    for (std::size_t i = 0; i < transitionMethodItems.size(); ++i) {
        const TransitionMethod method = transitionMethodFromInt(int(i));
        connect(transitionMethodItems[i], &QAction::triggered, this, [this, method] {
            applyTransitionMethod(method);
            showAnalysis();
            redraw();
        });
    }
    applyTransitionMethod(transitionMethod_);
    connect(analysisResultsAction, &QAction::triggered, this, &MainWindow::showAnalysisResults);
}

void MainWindow::applyTransitionMethod(TransitionMethod method)
{
    transitionMethod_ = method;
    transitionMethodItems[std::size_t(method)]->setChecked(true);
}

void MainWindow::showSandPlot()
{
    if (!sandPlotForm_)
        sandPlotForm_ = new SandPlotWindow(
            *context_.prompts, [this] { return transitionMethod_; }, this, settingsFilePath());
    sandPlotForm_->show();
    sandPlotForm_->raise();
    sandPlotForm_->activateWindow();
}
