// Drawing of the graph: coalesced full redraws and live points.
#include "analysis/analysistext.h"
#include "core/axistext.h"
#include "core/numbertext.h"
#include "core/damping.h"
#include "graph/overlaypainter.h"
#include "graph/plotcanvas.h"
#include "sdimain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

// A burst of requests (typing, repaints) costs one redraw, 100 ms after the first.
void TSDIAppForm::Redraw()
{
    if (!Timer2->isActive())
        Timer2->start();
}

void TSDIAppForm::Timer2Timer()
{
    Timer2->stop();
    DrawGraph();
}

// The frame around the plot with the grid values beside it; the plot itself
// follows with the redraw.
void TSDIAppForm::PaintBox1Paint(QPainter& painter)
{
    const QRect r = PaintBox1->rect();
    painter.fillRect(r, PaintBox1->palette().color(QPalette::Button));
    painter.setPen(Qt::black);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setFont(Label7->font());
    painter.setPen(Label7->palette().color(QPalette::WindowText));
    for (const GridLabel& l : gridLabels_)
        painter.drawText(l.rect.translated(-PaintBox1->pos()), Qt::AlignCenter, l.text);
    Redraw();
}

// The axis titles with their units, and the grid values where they fit
// between the axis end labels.
void TSDIAppForm::updateAxisTexts()
{
    PotentialTitle->setText(axisTitle(tr("Potential"), ComboBox1->currentText()));
    TimeTitle->setText(axisTitle(tr("Time"), ComboBox2->currentText()));
    const QFontMetrics metrics(Label7->font());
    GridLabelPlace place;
    place.plot = PaintBox2->geometry();
    place.timeRowTop = Label7->y();
    place.potentialRight = place.plot.left() - 4;
    place.area = PaintBox1->geometry().adjusted(1, 1, -1, -1);
    for (QLabel* l : {Label5, Label6, Label7, Label8, Label9})
        if (l->isVisibleTo(Panel2))
            place.taken.append(textExtent(l->geometry(), l->text(), l->alignment(), metrics));
    QList<GridLabel> labels =
        gridLabels(Axes, gridGeometry(Axes, PaintBox2->image().height()), place, metrics);
    if (labels != gridLabels_) {
        gridLabels_ = std::move(labels);
        PaintBox1->update();
    }
}

void TSDIAppForm::DrawGraph()
{
    XYFactors();
    Damping = DampingWeights::of(dampingCoefficient(numtext::numberValue(Edit7->text()),
                                                    ComboBox4->currentIndex(), document().period()));

    QImage& image = PaintBox2->image();
    const GridResult grid = drawBackgroundAndGrid(image, Axes, colorFromBgr(colors_.colorGBkg));
    Label9->setVisible(grid.zeroLineShown);
    // The "0" marker (15 pixels high) stands beside the zero line with its
    // text centred on it: 6 pixels above the line's row, from the plot's top.
    constexpr int markerAboveZeroLine = 6;
    if (grid.zeroLineShown)
        Label9->move(Label9->x(), grid.zeroRow + PaintBox2->y() - markerAboveZeroLine);
    updateAxisTexts();
    Curve.PenUp = true;
    examine_.hideCursor();
    const CurveSnapshot curve = curveSnapshot();
    drawCurve(image, Curve, curve, colorFromBgr(colors_.colorCLine));
    const CurveAnalysis analysis = curveAnalysis(curve);
    drawAnalysisOverlay(image, curve, analysis);
    PaintBox2->update();
    ShowAnalysis(&analysis);
}

// Over the finished curve (never during a run): the construction of the
// transitions for the slope analysis, the conductance curve with its scale
// for the conductance graph.
void TSDIAppForm::drawAnalysisOverlay(QImage& image, const CurveSnapshot& curve,
                                      const CurveAnalysis& analysis)
{
    drawTransitionOverlay(image, curve.axes, analysis.construction, TransitionOverlayColor);
    if (!analysis.conductance.empty())
        drawValueCurve(image, curve.axes, analysis.conductance, ValueCurveColor);
}

// The current of a point is not drawn.
void TSDIAppForm::DrawPoint(double time, double current, double potential)
{
    Q_UNUSED(current);
    QImage& image = PaintBox2->image();
    QPainter painter(&image);
    const QRect touched =
        drawCurvePoint(painter, image.height(), Curve, Axes, Damping.damping, Damping.complement, time,
                       potential, colorFromBgr(colors_.colorCLine));
    painter.end();
    if (!touched.isEmpty())
        PaintBox2->update(touched);
}
