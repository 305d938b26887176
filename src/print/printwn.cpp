/*
 * Builds the print dialog with fixed-position controls and keeps its small page preview in step
 * with the printer, the orientation, the margins and the grid choice. Each change to these runs
 * RadioGroup1Click. It reads the printer's metrics, computes the layout with previewGeometry and
 * copies it to the preview widgets. Clicking the frame, the bands, the curve sample or the
 * description sample opens a colour or font chooser through ReportChoosers. reportStyle collects
 * the dialog's values. A ReportPaint set from outside enables the preview button, which paints
 * into a QPrinter that copies the chosen printer's layout.
 */
#include "printwn.h"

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

// Each setter stores its value and schedules a repaint; paintEvent reads them all together.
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
    // The outline is one pixel wide whatever colour or style is set.
    pen.setWidth(1);
    pen.setStyle(penStyle_);
    p.setPen(pen);
    p.setBrush(filled_ ? QBrush(brush_) : QBrush(Qt::NoBrush));
    // A 1-pixel outline on the widget's own edge pixels.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void PreviewShape::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the parent panel; pressed lets the dialog open a
    // chooser.
    event->accept();
    emit pressed();
}

// ---- ClickLabel

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The click counts only when the release falls inside the label, so a press dragged off it
    // emits nothing.
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- RadioGroup

RadioGroup::RadioGroup(const QString& caption, const QStringList& rows, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    // Each button's id is its row index, so checkedId and setItemIndex both speak in rows; the
    // buttons stack 20 pixels apart.
    for (int i = 0; i < rows.size(); ++i) {
        auto* b = new QRadioButton(rows[i], this);
        b->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        b->setGeometry(8, 18 + 20 * i, width() - 16, 18);
        buttons_->addButton(b, i);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

// This is -1 when no row is checked.
int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int row)
{
    // A row that exists is checked. Any other number clears the group, which needs exclusivity off
    // for a moment because an exclusive QButtonGroup will not uncheck its checked button.
    if (QAbstractButton* b = buttons_->button(row)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

QRadioButton* RadioGroup::button(int row) const { return qobject_cast<QRadioButton*>(buttons_->button(row)); }

// ---- TPrintRep

namespace {

// Sets the object name and returns the same pointer, so creating, naming and storing a control fit
// in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QFont sampleFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(7);
    f.setBold(true);
    return f;
}

// Sizes of 0 or below (margins that fill the paper) show nothing.
QRect shown(const QRect& r)
{
    // A width of -5 becomes 0, which hides the widget while keeping its position.
    return QRect(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
}

} // namespace

TPrintRep::TPrintRep(ReportPrinter& printer, ReportChoosers& choosers, QWidget* parent)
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
    setFont(font);

    Bevel1 = named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setGeometry(8, 6, 305, 20);
    Label1 = named(new QLabel(tr("Printer:"), this), "Label1");
    // The printer's name a little right of its designed place, so that it
    // clears "Printer:" in the wider fonts of today's desktops.
    Label1->setGeometry(16, 8, 48, 16);
    PrinterBox = named(new QComboBox(this), "PrinterBox");
    PrinterBox->setGeometry(66, 7, 244, 18);
    PrinterBox->setToolTip(tr("The printer the report goes to, or a PDF file"));

    GroupBox2 = named(new QGroupBox(tr("Page"), this), "GroupBox2");
    GroupBox2->setGeometry(8, 32, 193, 193);
    Panel1 = named(new QWidget(GroupBox2), "Panel1");
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Panel1->setToolTip(tr("View of printed page"));

    // The area inside the margins is a grey dotted outline with no fill.
    Shape1 = named(new PreviewShape(Panel1), "Shape1");
    Shape1->setFilled(false);
    Shape1->setPenColor(QColor(128, 128, 128));
    Shape1->setPenStyle(Qt::DotLine);
    Label3 = named(new QLabel(QStringLiteral("Stepvane"), Panel1), "Label3");
    Label3->setFont(sampleFont());
    Label4 = named(new ClickLabel(tr("Description"), Panel1), "Label4");
    Label4->setFont(sampleFont());
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setToolTip(tr("Text font and color"));
    Shape2 = named(new PreviewShape(Panel1), "Shape2");
    Shape2->setCursor(Qt::PointingHandCursor);
    Shape2->setToolTip(tr("Frame color"));
    Shape3 = named(new PreviewShape(Panel1), "Shape3");
    Shape4 = named(new PreviewShape(Panel1), "Shape4");
    for (PreviewShape* band : {Shape3, Shape4}) {
        band->setFilled(false);
        band->setPenStyle(Qt::DotLine);
        band->setToolTip(tr("Frame color"));
    }
    Shape5 = named(new PreviewShape(Panel1), "Shape5");
    Shape5->setToolTip(tr("Signal line color"));

    RadioGroup1 =
        named(new RadioGroup(tr("Orientation"), {tr("Portrait"), tr("Ladscape")}, this), "RadioGroup1");
    RadioGroup1->setGeometry(208, 32, 105, 65);
    // Portrait is checked from the start, so itemIndex is 0 rather than -1 at the first layout.
    RadioGroup1->setItemIndex(0);

    GroupBox3 = named(new QGroupBox(tr("Margins [cm]"), this), "GroupBox3");
    GroupBox3->setGeometry(208, 104, 105, 121);
    auto marginRow = [this](const char* name, const QString& caption, int row) {
        auto* label = new QLabel(caption, GroupBox3);
        label->setGeometry(8, 24 + 24 * row, 44, 16);
        auto* edit = named(new QLineEdit(GroupBox3), name);
        edit->setGeometry(56, 20 + 24 * row, 41, 21);
        return edit;
    };
    // Top to bottom: left, right, top, bottom.
    Edit1 = marginRow("Edit1", tr("Left"), 0);
    // Edit3 holds the right margin and Edit2 the top. RadioGroup1Click and reportStyle read Edit1
    // to Edit4 as left, top, right and bottom.
    Edit3 = marginRow("Edit3", tr("Right"), 1);
    Edit2 = marginRow("Edit2", tr("Top"), 2);
    Edit4 = marginRow("Edit4", tr("Bottom"), 3);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->setText(QStringLiteral("2.0"));

    GroupBox1 = named(new QGroupBox(tr("Line width [pixels]"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 232, 121, 65);
    auto widthRow = [this](const char* name, const QString& caption, int row) {
        auto* label = new QLabel(caption, GroupBox1);
        label->setGeometry(8, 22 + 20 * row, 44, 16);
        auto* spin = named(new QSpinBox(GroupBox1), name);
        spin->setGeometry(56, 18 + 20 * row, 57, 21);
        spin->setRange(INT_MIN, INT_MAX); // no limits either way
        spin->setValue(1);
        return spin;
    };
    SpinEdit1 = widthRow("SpinEdit1", tr("Signal"), 0);
    SpinEdit2 = widthRow("SpinEdit2", tr("Frame"), 1);

    CheckBox1 = named(new QCheckBox(tr("Grid"), this), "CheckBox1");
    CheckBox1->setGeometry(144, 240, 60, 17);
    CheckBox1->setChecked(true);

    Button3 = named(new QPushButton(tr("&Cancel"), this), "Button3");
    Button3->setGeometry(216, 240, 89, 25);
    Button2 = named(new QPushButton(tr("&Print"), this), "Button2");
    Button2->setGeometry(216, 272, 89, 25);
    // As the default button, Print takes Enter.
    Button2->setDefault(true);
    Button4 = named(new QPushButton(tr("Pre&view"), this), "Button4");
    Button4->setGeometry(132, 272, 80, 25);
    Button4->setToolTip(tr("The report as it will be printed"));
    // Preview stays disabled until setReportPaint supplies a paint function.
    Button4->setEnabled(false);

    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Print only closes the dialog as accepted; nothing is printed here.
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &TPrintRep::Button4Click);
    connect(RadioGroup1, &RadioGroup::clicked, this, &TPrintRep::RadioGroup1Click);
    // textChanged fires on every keystroke, so each margin edit lays out the preview again.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        connect(e, &QLineEdit::textChanged, this, &TPrintRep::RadioGroup1Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TPrintRep::RadioGroup1Click);
    // The frame and both grid bands open the same frame-colour chooser.
    for (PreviewShape* s : {Shape2, Shape3, Shape4})
        connect(s, &PreviewShape::pressed, this, &TPrintRep::Shape2MouseDown);
    connect(Shape5, &PreviewShape::pressed, this, &TPrintRep::Shape5MouseDown);
    connect(Label4, &ClickLabel::clicked, this, &TPrintRep::Label4Click);
    // Another printer has another paper: the page size and preview follow
    // the choice at once. The last row prints to a PDF file.
    connect(PrinterBox, &QComboBox::activated, this, [this](int row) {
        // The last row passes an empty name to choosePrinter and the other rows pass their text.
        // The preview is then laid out for the new paper.
        printer_.choosePrinter(row == PrinterBox->count() - 1 ? QString() : PrinterBox->itemText(row));
        RadioGroup1Click();
    });
}

void TPrintRep::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange comes both when focus is gained and when it is lost; only gaining it
    // refreshes, for example after a chooser closes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TPrintRep::FormActivate()
{
    // The curve sample's fill, the description's text colour and the bands' colour are derived
    // from other values here before the layout is redone.
    Shape5->setBrushColor(Shape5->penColor());
    QPalette palette = Label4->palette();
    // PrintFontColor is held in BGR order and turned into RGB for the palette.
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgbFromBgr(PrintFontColor)));
    Label4->setPalette(palette);
    Shape3->setPenColor(Shape2->penColor());
    Shape4->setPenColor(Shape2->penColor());
    RadioGroup1Click();
}

void TPrintRep::RadioGroup1Click()
{
    PreviewInput in;
    // The metrics are read anew on each call, so a printer change shows at once.
    in.page = printer_.metrics();
    in.left = Edit1->text();
    in.top = Edit2->text();
    in.right = Edit3->text();
    in.bottom = Edit4->text();
    in.orientationRow = RadioGroup1->itemIndex();
    in.grid = CheckBox1->isChecked();
    const PreviewGeometry g = previewGeometry(in);

    // The computed page size and margins are kept on the dialog as well as shown.
    PageWidthCm = g.PageWidthCm;
    PageHeightCm = g.PageHeightCm;
    MarginLeft = g.MarginLeft;
    MarginRight = g.MarginRight;
    MarginTop = g.MarginTop;
    MarginBottom = g.MarginBottom;
    GroupBox2->setTitle(g.caption);
    Panel1->setGeometry(g.panel);
    // shown() clamps widths and heights of 0 or below, which margins filling the paper produce.
    Shape1->setGeometry(shown(g.shape1));
    Shape2->setGeometry(shown(g.shape2));
    Shape3->setGeometry(shown(g.shape3));
    Shape4->setGeometry(shown(g.shape4));
    Shape5->setGeometry(shown(g.shape5));
    Label3->setGeometry(shown(g.label3));
    Label4->setGeometry(shown(g.label4));
    // Unticking Grid hides both bands but leaves their geometry set.
    Shape3->setVisible(g.gridShown);
    Shape4->setVisible(g.gridShown);
}

void TPrintRep::Shape2MouseDown()
{
    // The chooser starts from the frame's present colour. Its result goes to the frame and both
    // bands, so the preview shows one frame colour.
    const QColor c = choosers_.chooseColor(Shape2->penColor());
    for (PreviewShape* s : {Shape2, Shape3, Shape4})
        s->setPenColor(c);
}

void TPrintRep::Shape5MouseDown()
{
    // The curve sample's outline and fill both take the chosen colour.
    const QColor c = choosers_.chooseColor(Shape5->penColor());
    Shape5->setPenColor(c);
    Shape5->setBrushColor(c);
}

// The platform's font chooser has no colour: the text keeps its colour.
void TPrintRep::Label4Click()
{
    // chooseFont starts from the present PrintFont, and its result replaces it.
    PrintFont = choosers_.chooseFont(PrintFont);
    QPalette palette = Label4->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgbFromBgr(PrintFontColor)));
    Label4->setPalette(palette);
}

// The margins go out as the edits' raw texts. The colours are read from the preview pens and
// turned back into BGR order, so the shapes hold the style's colours.
ReportStyle TPrintRep::reportStyle() const
{
    ReportStyle style;
    style.marginLeft = Edit1->text();
    style.marginTop = Edit2->text();
    style.marginRight = Edit3->text();
    style.marginBottom = Edit4->text();
    style.grid = CheckBox1->isChecked();
    style.frameColor = bgrFromRgb(Shape2->penColor().rgb());
    style.frameWidth = SpinEdit2->value();
    style.lineColor = bgrFromRgb(Shape5->penColor().rgb());
    style.lineWidth = SpinEdit1->value();
    style.font = PrintFont;
    style.fontColor = PrintFontColor;
    return style;
}

void TPrintRep::setReportPaint(ReportPaint paint)
{
    // Button4's enabled state follows whether paint_ holds a callable.
    paint_ = std::move(paint);
    Button4->setEnabled(bool(paint_));
}

// The preview shows the selected printer's paper in the orientation chosen
// here; printing stays with the Print button.
void TPrintRep::Button4Click()
{
    if (!paint_)
        return;
    // The preview printer takes the target's page layout and resolution when there is a setup
    // target; otherwise it keeps its defaults.
    QPrinter preview(QPrinter::HighResolution);
    if (const QPrinter* target = printer_.setupTarget()) {
        if (!printer_.printerName().isEmpty())
            preview.setPrinterName(printer_.printerName());
        preview.setPageLayout(target->pageLayout());
        preview.setResolution(target->resolution());
    }
    // This is set after the layout is copied, so the dialog's orientation wins over the target's.
    preview.setPageOrientation(RadioGroup1->itemIndex() == 1 ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
    // The callback may receive no printer; paintPreview runs only when it gets one.
    choosers_.showPreview(preview, [this](QPrinter* printer) {
        if (printer)
            paintPreview(*printer);
    });
}

void TPrintRep::paintPreview(QPrinter& printer) const
{
    // Without a paint function, or when the painter cannot begin on the printer, nothing is drawn.
    if (!paint_)
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The metrics come from the printer handed in, not from printer_, so the page matches the
    // preview's layout. reportStyle reads the dialog at the moment of painting.
    paint_(painter, QtReportPrinter::metricsOf(printer.pageLayout(), printer.resolution()), reportStyle());
    painter.end();
}
