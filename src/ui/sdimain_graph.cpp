// Drawing of the graph: coalesced full redraws and live points.
#include "core/numbertext.h"
#include "core/damping.h"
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

// The frame around the plot; the plot itself follows with the redraw.
void TSDIAppForm::PaintBox1Paint(QPainter& painter)
{
    const QRect r = PaintBox1->rect();
    painter.fillRect(r, PaintBox1->palette().color(QPalette::Button));
    painter.setPen(Qt::black);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    Redraw();
}

void TSDIAppForm::DrawGraph()
{
    XYFactors();
    Damping = dampingCoefficient(numtext::numberValue(Edit7->text()), ComboBox4->currentIndex(),
                                 document_.period());
    DampingComplement = 1 - Damping;
    QImage& image = PaintBox2->image();
    const GridResult grid = drawBackgroundAndGrid(image, Axes, colorFromBgr(colors_.colorGBkg));
    Label9->setVisible(grid.zeroLineShown);
    // The "0" marker (15 pixels high) stands beside the zero line with its
    // text centred on it: 6 pixels above the line's row, from the plot's top.
    constexpr int markerAboveZeroLine = 6;
    if (grid.zeroLineShown)
        Label9->move(Label9->x(), grid.zeroRow + PaintBox2->y() - markerAboveZeroLine);
    Curve.PenUp = true;
    examine_.hideCursor();
    drawCurve(image, Curve, curveSnapshot(), colorFromBgr(colors_.colorCLine));
    PaintBox2->update();
    ShowAnalysis();
}

// The current of a point is not drawn.
void TSDIAppForm::DrawPoint(double time, double current, double potential)
{
    Q_UNUSED(current);
    QImage& image = PaintBox2->image();
    QPainter painter(&image);
    const QRect touched = drawCurvePoint(painter, image.height(), Curve, Axes, Damping, DampingComplement,
                                         time, potential, colorFromBgr(colors_.colorCLine));
    painter.end();
    if (!touched.isEmpty())
        PaintBox2->update(touched);
}
