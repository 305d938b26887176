// The analysis result panel: what the chosen analysis gives for the curve
// on the time axis, and for a picked point.
#include "analysis/analysistext.h"
#include "sdimain.h"

#include <QLabel>

// Idle: the result over the points on the time axis. A run shows none (its
// curve is not finished), and a run's tick never computes one.
void TSDIAppForm::ShowAnalysis()
{
    if (runInProgress()) {
        Panel4->clear();
        return;
    }
    Panel4->setText(curveAnalysisText(AnalysisMode, curveSnapshot()));
}

QString TSDIAppForm::PointAnalysisText(qint32 index) const
{
    return pointAnalysisText(AnalysisMode, curveSnapshot(), index);
}
