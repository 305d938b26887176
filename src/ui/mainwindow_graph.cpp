// Drawing of the graph: coalesced full redraws and live points.
#include "analysis/analysistext.h"
#include "core/axistext.h"
#include "core/numbertext.h"
#include "core/damping.h"
#include "graph/overlaypainter.h"
#include "graph/plotcanvas.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

// A burst of requests (typing, repaints) costs one redraw, 100 ms after the first.
void MainWindow::redraw()
{
    if (!redrawTimer->isActive())
        redrawTimer->start();
}

void MainWindow::redrawTick()
{
    redrawTimer->stop();
    drawGraph();
}

// The frame around the plot with the grid values beside it; the plot itself
// follows with the redraw.
void MainWindow::paintGraphFrame(QPainter& painter)
{
    const QRect r = graphFrame->rect();
    painter.fillRect(r, graphFrame->palette().color(QPalette::Button));
    // The border as four filled strips: a 1-pixel line at a scale that is
    // not whole (1.5) can fall between device pixels and vanish, a filled
    // strip always covers the pixels it lies on.
    for (const QRect& edge :
         {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.top(), 1, r.height()),
          QRect(r.right(), r.top(), 1, r.height()), QRect(r.left(), r.bottom(), r.width(), 1)})
        painter.fillRect(edge, Qt::black);
    painter.setFont(timeMinLabel->font());
    painter.setPen(timeMinLabel->palette().color(QPalette::WindowText));
    for (const GridLabel& l : gridLabels_)
        painter.drawText(l.rect.translated(-graphFrame->pos()), Qt::AlignCenter, l.text);
    redraw();
}

// The axis titles with their units, and the grid values where they fit
// between the axis end labels.
void MainWindow::updateAxisTexts()
{
    potentialTitle->setText(axisTitle(tr("Potential"), potentialUnitBox->currentText()));
    timeTitle->setText(axisTitle(tr("Time"), timeUnitBox->currentText()));
    const QFontMetrics metrics(timeMinLabel->font());
    GridLabelPlace place;
    place.plot = plotCanvas->geometry();
    place.timeRowTop = timeMinLabel->y();
    place.potentialRight = place.plot.left() - 4;
    place.area = graphFrame->geometry().adjusted(1, 1, -1, -1);
    for (QLabel* l : {potentialMaxLabel, potentialMinLabel, timeMinLabel, timeMaxLabel, zeroLabel})
        if (l->isVisibleTo(graphPanel))
            place.taken.append(textExtent(l->geometry(), l->text(), l->alignment(), metrics));
    QList<GridLabel> labels =
        gridLabels(axes_, gridGeometry(axes_, plotCanvas->image().height()), place, metrics);
    if (labels != gridLabels_) {
        gridLabels_ = std::move(labels);
        graphFrame->update();
    }
}

void MainWindow::drawGraph()
{
    applyAxisFields();
    damping_ = DampingWeights::of(dampingCoefficient(numtext::numberValue(dampingEdit->text()),
                                                     dampingUnitBox->currentIndex(), document().period()));

    QImage& image = plotCanvas->image();
    const GridResult grid = drawBackgroundAndGrid(image, axes_, colorFromBgr(colors_.colorGBkg));
    zeroLabel->setVisible(grid.zeroLineShown);
    // The "0" marker (15 pixels high) stands beside the zero line with its
    // text centred on it: 6 pixels above the line's row, from the plot's top.
    constexpr int markerAboveZeroLine = 6;
    if (grid.zeroLineShown)
        zeroLabel->move(zeroLabel->x(), grid.zeroRow + plotCanvas->y() - markerAboveZeroLine);
    updateAxisTexts();
    curve_.penUp = true;
    examine_.hideCursor();
    const CurveSnapshot curve = curveSnapshot();
    drawCurve(image, curve_, curve, colorFromBgr(colors_.colorCLine));
    const CurveAnalysis analysis = curveAnalysis(curve);
    drawAnalysisOverlay(image, curve, analysis);
    plotCanvas->update();
    showAnalysis(&analysis);
}

// Over the finished curve (never during a run): the construction of the
// transitions for the slope analysis, the conductance curve with its scale
// for the conductance graph.
void MainWindow::drawAnalysisOverlay(QImage& image, const CurveSnapshot& curve, const CurveAnalysis& analysis)
{
    drawTransitionOverlay(image, curve.axes, analysis.construction, TransitionOverlayColor);
    if (!analysis.conductance.empty())
        drawValueCurve(image, curve.axes, analysis.conductance, ValueCurveColor);
}

// The current of a point is not drawn.
void MainWindow::drawPoint(double time, double current, double potential)
{
    Q_UNUSED(current);
    QImage& image = plotCanvas->image();
    QPainter painter(&image);
    const QRect touched =
        drawCurvePoint(painter, image.height(), curve_, axes_, damping_.damping, damping_.complement, time,
                       potential, colorFromBgr(colors_.colorCLine));
    painter.end();
    if (!touched.isEmpty())
        plotCanvas->update(touched);
}
