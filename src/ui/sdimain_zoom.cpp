// Examining a measurement: the zoom frame (right button), the point cursor
// (left button), the return to the axes from before the first zoom (double
// click), the text view and the graph colours.
#include "colors.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "graph/datatext.h"
#include "graph/plotcanvas.h"
#include "prompts.h"
#include "sdimain.h"
#include "viewdta.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

void TSDIAppForm::connectExamineHandlers()
{
    connect(PaintBox2, &PlotCanvas::mousePressed, this, &TSDIAppForm::PaintBox2MouseDown);
    connect(PaintBox2, &PlotCanvas::mouseMoved, this, &TSDIAppForm::PaintBox2MouseMove);
    connect(PaintBox2, &PlotCanvas::mouseReleased, this, &TSDIAppForm::PaintBox2MouseUp);
    connect(PaintBox2, &PlotCanvas::doubleClicked, this, &TSDIAppForm::PaintBox2DblClick);
    // A release over the frame around the plot ends a zoom too, at the same
    // place in the plot's pixels.
    connect(PaintBox1, &PaintBox::mouseReleased, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                const QPoint p = PaintBox2->mapFromGlobal(PaintBox1->mapToGlobal(QPoint(x, y)));
                PaintBox2MouseUp(button, shift, p.x(), p.y());
            });
    connect(Viewdatatext1, &QAction::triggered, this, &TSDIAppForm::Viewdatatext1Click);
    connect(Graphsetup1, &QAction::triggered, this, &TSDIAppForm::Graphsetup1Click);
}

void TSDIAppForm::showZoomReadout(int x, int y)
{
    Panel6->setText(zoomTimeText(Axes, x) + QLatin1Char(' ') + ComboBox2->currentText());
    Panel8->setText(zoomPotentialText(Axes, PaintBox2->height(), y) + QLatin1Char(' ') +
                    ComboBox1->currentText());
}

void TSDIAppForm::PaintBox2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y)
{
    if (button == Qt::RightButton) {
        examine_.beginZoom(x, y, Panel5->text());
        Panel5->setText(tr("Zoom"));
        showZoomReadout(x, y);
        return;
    }
    if (button != Qt::LeftButton || runInProgress() || document().points().empty())
        return;
    QImage& image = PaintBox2->image();
    if (examine_.cursorShown())
        invertCross(image, examine_.cursorX(), examine_.cursorY());
    const CurveSnapshot curve = curveSnapshot();
    const AxisState& axes = curve.axes;
    const PointPick pick = pickPoint(curve, image.height(), x);
    const QLatin1Char blank(' ');
    Panel3->setText(numtext::intText(pick.index));
    Panel6->setText(numtext::fixedText(pick.point.Time / axes.TimeFactor, axes.TimeDecimals) + blank +
                    curve.timeUnit);
    const double currentFactor = mobrix::factorAt(mobrix::CurrentUnitFactors, ComboBox6->currentIndex(), 1.0);
    Panel7->setText(numtext::formatStr(pick.point.Current / currentFactor, 4) + blank +
                    ComboBox6->currentText());
    Panel8->setText(numtext::fixedText(pick.dampedPotential / axes.PotFactor, axes.PotDecimals) + blank +
                    curve.potUnit);
    examine_.pick(pick);
    invertCross(image, examine_.cursorX(), examine_.cursorY());
    PaintBox2->update();
    PointPicked(pick);
}

// The one place that learns of a picked point, after the panels show it.
// The picked point's analysis (slope or conductance there) joins the panels.
void TSDIAppForm::PointPicked(const PointPick& pick)
{
    Panel4->setText(PointAnalysisText(qint32(pick.index)));
}

void TSDIAppForm::PaintBox2MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    if (!examine_.zooming())
        return;
    QImage& image = PaintBox2->image();
    invertFocusFrame(image, examine_.frame());
    examine_.dragTo(x, y);
    invertFocusFrame(image, examine_.frame());
    PaintBox2->update();
    showZoomReadout(x, y);
}

void TSDIAppForm::PaintBox2MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    if (!examine_.endZoom(x, y, axisTexts()))
        return;
    // The frame's press corner and the release point; each text requests a redraw.
    setAxisTexts(zoomAxisTexts(Axes, PaintBox2->height(), examine_.frame()));
    const QString& before = examine_.statusBefore();
    Panel5->setText(before.isEmpty() ? tr("Zoom") : before);
    Panel6->clear();
    Panel8->clear();
}

// Back to the whole curve: the read-outs of a picked point go with the pick.
void TSDIAppForm::PaintBox2DblClick()
{
    Panel5->setText(runInProgress() ? tr("Measuring") : QString());
    for (QLabel* panel : {Panel3, Panel6, Panel7, Panel8})
        panel->clear();
    examine_.forgetPick();
    if (!unzoomAxisTexts())
        DrawGraph();
}

// The axis fields as the zoom keeps and restores them.
ExamineState::AxisTexts TSDIAppForm::axisTexts() const
{
    return {Edit4->text(), Edit5->text(), Edit2->text(), Edit3->text()};
}

void TSDIAppForm::setAxisTexts(const ExamineState::AxisTexts& texts)
{
    Edit4->setText(texts[0]);
    Edit5->setText(texts[1]);
    Edit2->setText(texts[2]);
    Edit3->setText(texts[3]);
}

// The axes from before the first zoom back in their fields; false when not
// zoomed.
bool TSDIAppForm::unzoomAxisTexts()
{
    const std::optional<ExamineState::AxisTexts> texts = examine_.unzoom();
    if (texts)
        setAxisTexts(*texts);
    return texts.has_value();
}

void TSDIAppForm::Viewdatatext1Click()
{
    if (!viewData_ || !context_.prompts)
        return;
    viewData_->setDataText(buildDataText(curveSnapshot()));
    viewData_->FormShow();
    context_.prompts->execDialog(*viewData_);
}

void TSDIAppForm::Graphsetup1Click()
{
    if (!graphColors_ || !context_.prompts)
        return;
    graphColors_->Shape1->setFillColor(colors_.colorGBkg);
    graphColors_->Shape2->setFillColor(colors_.colorCLine);
    graphColors_->Shape2->setOutlineColor(colors_.colorCLine);
    graphColors_->Shape3->setFillColor(colors_.colorFLine);
    graphColors_->Shape3->setOutlineColor(colors_.colorFLine);
    if (context_.prompts->execDialog(*graphColors_) != QDialog::Accepted)
        return;
    colors_.colorGBkg = graphColors_->Shape1->fillColor();
    colors_.colorCLine = graphColors_->Shape2->fillColor();
    colors_.colorFLine = graphColors_->Shape3->fillColor();
    Redraw();
}
