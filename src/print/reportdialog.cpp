/*
 * Builds the fixed-layout "Print report" dialog and keeps its miniature page preview in step with
 * the controls. Every orientation click, margin edit, grid click, printer choice and activation
 * ends in orientationChosen, which passes the printer's metrics and the raw margin texts to
 * previewGeometry and copies the result into the public size fields and the widget geometries.
 * Clicking the preview's shapes or the description label opens the colour or font chooser through
 * ReportChoosers. reportStyle and setReportStyle convert between the controls and a ReportStyle,
 * with colours held as BGR integers. The Preview button builds a QPrinter from the selected target
 * and has the choosers show it, painting each time through paintPreview and the stored
 * ReportPaint.
 */
#include "reportdialog.h"

#include "core/bgrcolor.h"
#include "print/qtreportprinter.h"
#include "print/reportprinter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

// ---- PreviewShape

PreviewShape::PreviewShape(QWidget* parent) : QWidget(parent) {}

// Each setter stores its value and calls update(), so the shape repaints on the next paint event;
// no signal is sent.
void PreviewShape::setPenColor(const QColor& c)
{
    pen_ = c;
    update();
}

void PreviewShape::setPenStyle(Qt::PenStyle style)
{
    penStyle_ = style;
    update();
}

void PreviewShape::setBrushColor(const QColor& c)
{
    brush_ = c;
    update();
}

void PreviewShape::setFilled(bool filled)
{
    filled_ = filled;
    update();
}

void PreviewShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(pen_);
    // The pen is forced to 1 pixel; on a 20-pixel-wide shape, drawRect(0, 0, 19, ...) strokes
    // columns 0 and 19.
    pen.setWidth(1);
    pen.setStyle(penStyle_);
    p.setPen(pen);
    // Unfilled shapes draw only the outline, so widgets behind them show through.
    p.setBrush(filled_ ? QBrush(brush_) : QBrush(Qt::NoBrush));
    // A 1-pixel outline on the widget's own edge pixels.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void PreviewShape::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from passing to the preview panel; any mouse button emits pressed.
    event->accept();
    emit pressed();
}

// ---- ClickLabel

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts only if the release lands inside the label, so dragging off it before
    // releasing cancels.
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- RadioGroup

RadioGroup::RadioGroup(const QString& caption, const QStringList& rows, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    // Each button's id is its row, so checkedId() is the row index; rows sit 20 pixels apart from
    // y = 18, so row 1 is at y = 38.
    for (int i = 0; i < rows.size(); ++i) {
        auto* b = new QRadioButton(rows[i], this);
        b->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        b->setGeometry(8, 18 + 20 * i, width() - 16, 18);
        buttons_->addButton(b, i);
    }
    // idClicked carries the button id, which is the row, straight into clicked(row).
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

// -1 when no button is checked.
int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int row)
{
    // A row with no button (e.g. -1) clears the selection instead. An exclusive group will not let
    // its checked button be unchecked, so exclusivity is lifted for that one step.
    if (QAbstractButton* b = buttons_->button(row)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

// nullptr when no button has that row as its id.
QRadioButton* RadioGroup::button(int row) const { return qobject_cast<QRadioButton*>(buttons_->button(row)); }

// ---- ReportDialog

namespace {

// Sets the object name and hands the widget back, so creating and naming fit in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFont sampleFont()
{
    // A small bold face, so the samples fit the miniature page.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(7);
    f.setBold(true);
    return f;
}

// Sizes of 0 or below (margins that fill the paper) show nothing.
QRect shown(const QRect& r)
{
    // Example: QRect(5, 5, -3, 10) becomes QRect(5, 5, 0, 10).
    return QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
}

} // namespace

// printer_ and choosers_ are held by reference: both must outlive the dialog.
ReportDialog::ReportDialog(ReportPrinter& printer, ReportChoosers& choosers, QWidget* parent)
    : QDialog(parent), printer_(printer), choosers_(choosers)
{
    setObjectName(QStringLiteral("PrintRep"));
    setWindowTitle(tr("Print report"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(319, 306);
    // The controls have fixed places: a fixed font keeps their texts whole
    // whatever the desktop's font size, as in the other dialogs.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    // Set on the dialog, the font is inherited by every child that sets none of its own.
    setFont(font);

    separator = named(new QFrame(this), "Bevel1");
    separator->setFrameShape(QFrame::Panel);
    separator->setFrameShadow(QFrame::Raised);
    separator->setGeometry(8, 6, 305, 20);
    printerLabel = named(new QLabel(tr("Printer:"), this), "Label1");
    // The printer's name a little right of its designed place, so that it
    // clears "Printer:" in the wider fonts of today's desktops.
    printerLabel->setGeometry(16, 8, 48, 16);
    // Stays empty until setPrinterRows fills it.
    PrinterBox = named(new QComboBox(this), "PrinterBox");
    PrinterBox->setGeometry(66, 7, 244, 18);
    PrinterBox->setToolTip(tr("The printer the report goes to, or a PDF file"));

    // All widgets must exist before connectControls, which connects them by pointer.
    buildPagePreview();
    buildPageSettings();
    gridBox = named(new QCheckBox(tr("Grid"), this), "CheckBox1");
    gridBox->setGeometry(144, 240, 60, 17);
    gridBox->setChecked(true);

    cancelButton = named(new QPushButton(tr("&Cancel"), this), "Button3");
    cancelButton->setGeometry(216, 240, 89, 25);
    printButton = named(new QPushButton(tr("&Print"), this), "Button2");
    printButton->setGeometry(216, 272, 89, 25);
    // Enter in the dialog presses Print.
    printButton->setDefault(true);
    previewButton = named(new QPushButton(tr("Pre&view"), this), "Button4");
    previewButton->setGeometry(132, 272, 80, 25);
    previewButton->setToolTip(tr("The report as it will be printed"));
    // Stays disabled until setReportPaint supplies a paint function.
    previewButton->setEnabled(false);

    connectControls();
}

// The page's small preview: margins, heading, description, the graph's frame
// with its grid bands and the curve sample.
void ReportDialog::buildPagePreview()
{
    // The "Page" title is replaced by the computed caption in orientationChosen.
    pageGroup = named(new QGroupBox(tr("Page"), this), "GroupBox2");
    pageGroup->setGeometry(8, 32, 193, 193);
    pagePreview = named(new QWidget(pageGroup), "Panel1");
    // Auto-filled with a white palette, so the panel reads as a white sheet.
    pagePreview->setAutoFillBackground(true);
    QPalette white = pagePreview->palette();
    white.setColor(QPalette::Window, Qt::white);
    pagePreview->setPalette(white);
    pagePreview->setToolTip(tr("View of printed page"));

    marginShape = named(new PreviewShape(pagePreview), "Shape1");
    marginShape->setFilled(false);
    marginShape->setPenColor(QColor(128, 128, 128));
    marginShape->setPenStyle(Qt::DotLine);
    headingSample = named(new QLabel(QStringLiteral("Stepvane"), pagePreview), "Label3");
    headingSample->setFont(sampleFont());
    // A ClickLabel, so a click on the description opens the font chooser.
    descriptionSample = named(new ClickLabel(tr("Description"), pagePreview), "Label4");
    descriptionSample->setFont(sampleFont());
    descriptionSample->setCursor(Qt::PointingHandCursor);
    descriptionSample->setToolTip(tr("Text font and color"));
    frameShape = named(new PreviewShape(pagePreview), "Shape2");
    frameShape->setCursor(Qt::PointingHandCursor);
    frameShape->setToolTip(tr("Frame color"));
    horizontalGridShape = named(new PreviewShape(pagePreview), "Shape3");
    verticalGridShape = named(new PreviewShape(pagePreview), "Shape4");
    // Both bands take their pen colour from frameShape in refreshSamples and chooseFrameColor.
    for (PreviewShape* band : {horizontalGridShape, verticalGridShape}) {
        band->setFilled(false);
        band->setPenStyle(Qt::DotLine);
        band->setToolTip(tr("Frame color"));
    }
    // curveShape keeps the default fill; its brush is set equal to its pen, so it shows as a solid
    // bar.
    curveShape = named(new PreviewShape(pagePreview), "Shape5");
    curveShape->setToolTip(tr("Signal line color"));
}

// Orientation, margins and line widths.
void ReportDialog::buildPageSettings()
{
    orientationGroup =
        named(new RadioGroup(tr("Orientation"), {tr("Portrait"), tr("Ladscape")}, this), "RadioGroup1");
    orientationGroup->setGeometry(208, 32, 105, 65);
    // Row 0, portrait, is the starting orientation.
    orientationGroup->setItemIndex(0);

    marginsGroup = named(new QGroupBox(tr("Margins [cm]"), this), "GroupBox3");
    marginsGroup->setGeometry(208, 104, 105, 121);
    // Row n puts its label at y = 24 + 24n and its edit at 20 + 24n; row 2 (Top) has its edit at y
    // = 68.
    auto marginRow = [this](const char* name, const QString& caption, int row) {
        auto* label = new QLabel(caption, marginsGroup);
        label->setGeometry(8, 24 + 24 * row, 44, 16);
        auto* edit = named(new QLineEdit(marginsGroup), name);
        edit->setGeometry(56, 20 + 24 * row, 41, 21);
        return edit;
    };
    // Top to bottom: left, right, top, bottom.
    leftMarginEdit = marginRow("Edit1", tr("Left"), 0);
    rightMarginEdit = marginRow("Edit3", tr("Right"), 1);
    topMarginEdit = marginRow("Edit2", tr("Top"), 2);
    bottomMarginEdit = marginRow("Edit4", tr("Bottom"), 3);
    for (QLineEdit* e : {leftMarginEdit, topMarginEdit, rightMarginEdit, bottomMarginEdit})
        e->setText(QStringLiteral("2.0"));

    lineWidthGroup = named(new QGroupBox(tr("Line width [pixels]"), this), "GroupBox1");
    lineWidthGroup->setGeometry(8, 232, 121, 65);
    auto widthRow = [this](const char* name, const QString& caption, int row) {
        auto* label = new QLabel(caption, lineWidthGroup);
        label->setGeometry(8, 22 + 20 * row, 44, 16);
        auto* spin = named(new QSpinBox(lineWidthGroup), name);
        spin->setGeometry(56, 18 + 20 * row, 57, 21);
        spin->setRange(INT_MIN, INT_MAX); // no limits either way
        // Both widths start at 1.
        spin->setValue(1);
        return spin;
    };
    signalWidthBox = widthRow("SpinEdit1", tr("Signal"), 0);
    frameWidthBox = widthRow("SpinEdit2", tr("Frame"), 1);
}

void ReportDialog::connectControls()
{
    // Cancel and Print only close the dialog with a result; the caller acts on it.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(previewButton, &QPushButton::clicked, this, &ReportDialog::previewReport);
    // The row argument of clicked is dropped. Margin edits and grid clicks also recompute, so the
    // preview follows every change as it happens.
    connect(orientationGroup, &RadioGroup::clicked, this, &ReportDialog::orientationChosen);
    for (QLineEdit* e : {leftMarginEdit, topMarginEdit, rightMarginEdit, bottomMarginEdit})
        connect(e, &QLineEdit::textChanged, this, &ReportDialog::orientationChosen);
    connect(gridBox, &QCheckBox::clicked, this, &ReportDialog::orientationChosen);
    // All three frame shapes open the same frame colour chooser.
    for (PreviewShape* s : {frameShape, horizontalGridShape, verticalGridShape})
        connect(s, &PreviewShape::pressed, this, &ReportDialog::chooseFrameColor);
    connect(curveShape, &PreviewShape::pressed, this, &ReportDialog::chooseCurveColor);
    connect(descriptionSample, &ClickLabel::clicked, this, &ReportDialog::chooseTextFont);
    // Another printer has another paper: the page size and preview follow
    // the choice at once. The last row prints to a PDF file.
    connect(PrinterBox, &QComboBox::activated, this, [this](int row) {
        printer_.choosePrinter(row == PrinterBox->count() - 1 ? QString() : PrinterBox->itemText(row));
        orientationChosen();
    });
}

void ReportDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Runs on first showing and each time the dialog becomes active again, for example after a
    // chooser window closes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshSamples();
}

void ReportDialog::refreshSamples()
{
    // The curve's fill follows its pen, the grid bands follow the frame colour and the text colour
    // comes from PrintFontColor converted from BGR; the closing orientationChosen redoes the
    // layout.
    curveShape->setBrushColor(curveShape->penColor());
    QPalette palette = descriptionSample->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgbFromBgr(PrintFontColor)));
    descriptionSample->setPalette(palette);
    horizontalGridShape->setPenColor(frameShape->penColor());
    verticalGridShape->setPenColor(frameShape->penColor());
    orientationChosen();
}

void ReportDialog::orientationChosen()
{
    // The margin texts go in as typed; parsing them is previewGeometry's job.
    PreviewInput in;
    in.page = printer_.metrics();
    in.left = leftMarginEdit->text();
    in.top = topMarginEdit->text();
    in.right = rightMarginEdit->text();
    in.bottom = bottomMarginEdit->text();
    in.orientationRow = orientationGroup->itemIndex();
    in.grid = gridBox->isChecked();
    const PreviewGeometry g = previewGeometry(in);

    // These fields keep the last computed page and margin sizes for readers of the dialog.
    PageWidthCm = g.PageWidthCm;
    PageHeightCm = g.PageHeightCm;
    MarginLeft = g.MarginLeft;
    MarginRight = g.MarginRight;
    MarginTop = g.MarginTop;
    MarginBottom = g.MarginBottom;
    pageGroup->setTitle(g.caption);
    pagePreview->setGeometry(g.panel);
    // Each geometry passes through shown, so a negative size becomes 0 and the widget disappears.
    marginShape->setGeometry(shown(g.shape1));
    frameShape->setGeometry(shown(g.shape2));
    horizontalGridShape->setGeometry(shown(g.shape3));
    verticalGridShape->setGeometry(shown(g.shape4));
    curveShape->setGeometry(shown(g.shape5));
    headingSample->setGeometry(shown(g.label3));
    descriptionSample->setGeometry(shown(g.label4));
    // The grid bands are shown only when previewGeometry reports gridShown.
    horizontalGridShape->setVisible(g.gridShown);
    verticalGridShape->setVisible(g.gridShown);
}

void ReportDialog::chooseFrameColor()
{
    const QColor c = choosers_.chooseColor(frameShape->penColor());
    // All three shapes get the same colour, so the grid bands keep matching the frame; a cancelled
    // choice reapplies the old colour.
    for (PreviewShape* s : {frameShape, horizontalGridShape, verticalGridShape})
        s->setPenColor(c);
}

void ReportDialog::chooseCurveColor()
{
    const QColor c = choosers_.chooseColor(curveShape->penColor());
    // Pen and brush both change, so the curve sample stays a solid bar of the new colour.
    curveShape->setPenColor(c);
    curveShape->setBrushColor(c);
}

// The platform's font chooser has no colour: the text keeps its colour.
void ReportDialog::chooseTextFont()
{
    // Only the font is replaced; the label's palette is reapplied from the unchanged
    // PrintFontColor.
    PrintFont = choosers_.chooseFont(PrintFont);
    QPalette palette = descriptionSample->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgbFromBgr(PrintFontColor)));
    descriptionSample->setPalette(palette);
}

// Colours are stored as BGR integers through bgrFromRgb, margins as the raw edit texts, and the
// font colour from PrintFontColor rather than the label's palette.
ReportStyle ReportDialog::reportStyle() const
{
    ReportStyle style;
    style.marginLeft = leftMarginEdit->text();
    style.marginTop = topMarginEdit->text();
    style.marginRight = rightMarginEdit->text();
    style.marginBottom = bottomMarginEdit->text();
    style.grid = gridBox->isChecked();
    style.frameColor = bgrFromRgb(frameShape->penColor().rgb());
    style.frameWidth = frameWidthBox->value();
    style.lineColor = bgrFromRgb(curveShape->penColor().rgb());
    style.lineWidth = signalWidthBox->value();
    style.font = PrintFont;
    style.fontColor = PrintFontColor;
    return style;
}

// Margin edits whose text changes emit textChanged and so recompute the preview; the grid band
// colours, curve fill and text colour are brought into line only at the next refreshSamples.
void ReportDialog::setReportStyle(const ReportStyle& style)
{
    leftMarginEdit->setText(style.marginLeft);
    topMarginEdit->setText(style.marginTop);
    rightMarginEdit->setText(style.marginRight);
    bottomMarginEdit->setText(style.marginBottom);
    gridBox->setChecked(style.grid);
    frameShape->setPenColor(QColor::fromRgb(rgbFromBgr(style.frameColor)));
    frameWidthBox->setValue(style.frameWidth);
    curveShape->setPenColor(QColor::fromRgb(rgbFromBgr(style.lineColor)));
    signalWidthBox->setValue(style.lineWidth);
    PrintFont = style.font;
    PrintFontColor = style.fontColor;
}

void ReportDialog::setPrinterRows(const QStringList& printers, const QString& lastRow, const QString& chosen)
{
    PrinterBox->clear();
    PrinterBox->addItems(printers);
    PrinterBox->addItem(lastRow);
    // Example: printers {"A","B"}, lastRow "PDF", chosen "C" finds -1 and selects row 2, the PDF
    // row; an empty `chosen` selects that row too. setCurrentIndex does not emit activated, so
    // printer_ is not switched here.
    const int row = chosen.isEmpty() ? -1 : PrinterBox->findText(chosen, Qt::MatchExactly);
    PrinterBox->setCurrentIndex(row >= 0 ? row : PrinterBox->count() - 1);
}

QString ReportDialog::chosenPrinter() const
{
    // The last row stands for the file, so it reports an empty name.
    return PrinterBox->currentIndex() == PrinterBox->count() - 1 ? QString() : PrinterBox->currentText();
}

// Row 0 is portrait, row 1 landscape.
void ReportDialog::setLandscape(bool landscape) { orientationGroup->setItemIndex(landscape ? 1 : 0); }

bool ReportDialog::landscape() const { return orientationGroup->itemIndex() == 1; }

void ReportDialog::setReportPaint(ReportPaint paint)
{
    paint_ = std::move(paint);
    // An empty function disables Preview.
    previewButton->setEnabled(bool(paint_));
}

// The preview shows the selected printer's paper in the orientation chosen
// here; printing stays with the Print button.
void ReportDialog::previewReport()
{
    if (!paint_)
        return;
    // The preview copies the target's layout and resolution, and its queue name only for a real
    // printer, then takes the orientation from the radio buttons, so it can differ from the
    // printer's current orientation.
    QPrinter preview(QPrinter::HighResolution);
    if (const QPrinter* target = printer_.setupTarget()) {
        if (!printer_.printerName().isEmpty())
            preview.setPrinterName(printer_.printerName());
        preview.setPageLayout(target->pageLayout());
        preview.setResolution(target->resolution());
    }
    preview.setPageOrientation(orientationGroup->itemIndex() == 1 ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait);
    // A null printer from the preview is ignored.
    choosers_.showPreview(preview, [this](QPrinter* printer) {
        if (printer)
            paintPreview(*printer);
    });
}

void ReportDialog::paintPreview(QPrinter& printer) const
{
    if (!paint_)
        return;
    QPainter painter;
    // If the painter cannot begin on the preview printer, nothing is drawn.
    if (!painter.begin(&printer))
        return;
    // Metrics come from the preview printer and the style is read from the controls at every
    // paint, so each redraw shows the current choices.
    paint_(painter, QtReportPrinter::metricsOf(printer.pageLayout(), printer.resolution()), reportStyle());
    painter.end();
}
