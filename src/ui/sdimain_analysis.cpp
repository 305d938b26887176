// The analysis result panel: what the chosen analysis gives for the curve
// on the time axis, and for a picked point.
#include "analysis/analysistext.h"
#include "sdimain.h"

#include <QComboBox>
#include <QLabel>

CurveView TSDIAppForm::analysisCurve() const
{
    CurveView curve;
    curve.points = document_.points().span().data();
    curve.count = document_.points().size();
    curve.damping = Damping;
    curve.complement = DampingComplement;
    curve.timeMin = Axes.TimeMin;
    curve.timeMax = Axes.TimeMax;
    return curve;
}

AnalysisUnits TSDIAppForm::analysisUnits() const
{
    AnalysisUnits units;
    units.timeFactor = Axes.TimeFactor;
    units.timeUnit = ComboBox2->currentText();
    units.potFactor = Axes.PotFactor;
    units.potUnit = ComboBox1->currentText();
    return units;
}

// Idle: the result over the points on the time axis. A run shows none (its
// curve is not finished), and a run's tick never computes one.
void TSDIAppForm::ShowAnalysis()
{
    if (runInProgress()) {
        Panel4->clear();
        return;
    }
    Panel4->setText(curveAnalysisText(AnalysisMode, analysisCurve(), analysisUnits()));
}

QString TSDIAppForm::PointAnalysisText(qint32 index) const
{
    return pointAnalysisText(AnalysisMode, analysisCurve(), index, analysisUnits());
}
