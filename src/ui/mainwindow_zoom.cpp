// Examining a measurement: the zoom frame (right button), the point cursor
// (left button), the return to the axes from before the first zoom (double
// click), the text view and the graph colours.
#include "graphcolorsdialog.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "graph/datatext.h"
#include "graph/plotcanvas.h"
#include "prompts.h"
#include "mainwindow.h"
#include "datatextdialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void MainWindow::connectExamineHandlers()
{
    connect(plotCanvas, &PlotCanvas::mousePressed, this, &MainWindow::plotMousePress);
    connect(plotCanvas, &PlotCanvas::mouseMoved, this, &MainWindow::plotMouseMove);
    connect(plotCanvas, &PlotCanvas::mouseReleased, this, &MainWindow::plotMouseRelease);
    connect(plotCanvas, &PlotCanvas::doubleClicked, this, &MainWindow::plotDoubleClick);
    // A release over the frame around the plot ends a zoom too, at the same
    // place in the plot's pixels.
    connect(graphFrame, &PaintBox::mouseReleased, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                const QPoint p = plotCanvas->mapFromGlobal(graphFrame->mapToGlobal(QPoint(x, y)));
                plotMouseRelease(button, shift, p.x(), p.y());
            });
    connect(viewDataTextAction, &QAction::triggered, this, &MainWindow::showDataText);
    connect(graphSetupAction, &QAction::triggered, this, &MainWindow::showGraphSetup);
}

void MainWindow::showZoomReadout(int x, int y)
{
    timePanel->setText(zoomTimeText(axes_, x) + QLatin1Char(' ') + timeUnitBox->currentText());
    potentialPanel->setText(zoomPotentialText(axes_, plotCanvas->height(), y) + QLatin1Char(' ') +
                            potentialUnitBox->currentText());
}

void MainWindow::plotMousePress(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (button == Qt::RightButton) {
        examine_.beginZoom(x, y, runStatusPanel->text());
        runStatusPanel->setText(tr("Zoom"));
        showZoomReadout(x, y);
        return;
    }
    if (button != Qt::LeftButton || runInProgress() || document().points().empty())
        return;
    QImage& image = plotCanvas->image();
    if (examine_.cursorShown())
        invertCross(image, examine_.cursorX(), examine_.cursorY());
    const CurveSnapshot curve = curveSnapshot();
    const AxisState& axes = curve.axes;
    const PointPick pick = pickPoint(curve, image.height(), x);
    const QLatin1Char blank(' ');
    pointCountPanel->setText(numtext::intText(pick.index));
    timePanel->setText(numtext::fixedText(pick.point.time / axes.timeFactor, axes.timeDecimals) + blank +
                       curve.timeUnit);
    currentPanel->setText(currentText(pick.point.current));
    potentialPanel->setText(numtext::fixedText(pick.dampedPotential / axes.potFactor, axes.potDecimals) +
                            blank + curve.potUnit);
    examine_.pick(pick);
    invertCross(image, examine_.cursorX(), examine_.cursorY());
    plotCanvas->update();
    showPickedPoint(pick);
}

// The one place that learns of a picked point, after the panels show it.
// The picked point's analysis (slope or conductance there) joins the panels.
void MainWindow::showPickedPoint(const PointPick& pick)
{
    analysisPanel->setText(analysisTextAt(qint32(pick.index)));
}

void MainWindow::plotMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (!examine_.zooming())
        return;
    QImage& image = plotCanvas->image();
    invertFocusFrame(image, examine_.frame());
    examine_.dragTo(x, y);
    invertFocusFrame(image, examine_.frame());
    plotCanvas->update();
    showZoomReadout(x, y);
}

void MainWindow::plotMouseRelease(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (!examine_.endZoom(x, y, axisTexts()))
        return;
    // The frame's press corner and the release point; each text requests a redraw.
    setAxisTexts(zoomAxisTexts(axes_, plotCanvas->height(), examine_.frame()));
    const QString& before = examine_.statusBefore();
    runStatusPanel->setText(before.isEmpty() ? tr("Zoom") : before);
    timePanel->clear();
    potentialPanel->clear();
}

// Back to the whole curve: the read-outs of a picked point go with the pick.
void MainWindow::plotDoubleClick()
{
    runStatusPanel->setText(runInProgress() ? tr("Measuring") : QString());
    for (QLabel* panel : {pointCountPanel, timePanel, currentPanel, potentialPanel})
        panel->clear();
    examine_.forgetPick();
    if (!unzoomAxisTexts())
        drawGraph();
}

// The axes from before the first zoom back in their fields; false when not
// zoomed.
bool MainWindow::unzoomAxisTexts()
{
    const std::optional<ExamineState::AxisTexts> texts = examine_.unzoom();
    if (texts)
        setAxisTexts(*texts);
    return texts.has_value();
}

void MainWindow::showDataText()
{
    if (!viewData_ || !context_.prompts)
        return;
    viewData_->setDataText(buildDataText(curveSnapshot()));
    viewData_->showData();
    context_.prompts->execDialog(*viewData_);
}

void MainWindow::showGraphSetup()
{
    if (!graphColors_ || !context_.prompts)
        return;
    graphColors_->setColors(colors_);
    if (context_.prompts->execDialog(*graphColors_) != QDialog::Accepted)
        return;
    colors_ = graphColors_->colors();
    redraw();
}
