/*
 * Shows three colour samples of the graph and lets each be chosen again through the shared colour
 * chooser, from its button or by a left click on the sample. Colours stay 0x00BBGGRR integers
 * throughout. setColors fills the samples and keeps the settings it was given, each choice writes
 * straight into a sample, and colors() reads the samples back over the kept settings. OK and
 * Cancel only close the dialog, and the caller decides whether to read colors().
 */
#include "graphcolorsdialog.h"

#include "graph/graphpainter.h"
#include "prompts.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

ColorShape::ColorShape(QWidget* parent) : QWidget(parent) {}

void ColorShape::setFillColor(int bgr)
{
    fill_ = bgr;
    // update only schedules a repaint, so setting fill and outline one after the other paints
    // once.
    update();
}

void ColorShape::setOutlineColor(int bgr)
{
    outline_ = bgr;
    update();
}

void ColorShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorFromBgr(fill_));
    p.setPen(colorFromBgr(outline_));
    // A 1-pixel pen draws one pixel past the right and bottom of a rectangle, so the rectangle is
    // shrunk by one: a 121 × 89 shape gets its outline from (0, 0) to (120, 88).
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Every mouse button is reported here; the dialog's handlers act on the left one only.
void ColorShape::mousePressEvent(QMouseEvent* event) { emit pressed(event->button()); }

GraphColorsDialog::GraphColorsDialog(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("Graph colors"));
    // Sizeable, with a system menu but no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(275, 156); // 283 × 183 with the frame
    // The small dialog font the captions were laid out for.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);

    // Made before the shapes, the frame lies beneath them, since later siblings are painted on
    // top.
    sampleFrame = new QFrame(this);
    sampleFrame->setObjectName(QStringLiteral("Bevel1"));
    sampleFrame->setFrameShape(QFrame::Box);
    sampleFrame->setFrameShadow(QFrame::Sunken);
    sampleFrame->setGeometry(8, 8, 257, 105);

    auto shape = [](QWidget* parent, const char* name, QRect place, Qt::CursorShape cursor,
                    const QString& hint) {
        auto* s = new ColorShape(parent);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(place);
        s->setCursor(cursor);
        s->setToolTip(hint);
        return s;
    };
    // Made before the two line samples, so that they, as later siblings, show on top of it.
    backgroundSample = shape(this, "Shape1", QRect(16, 16, 121, 89), Qt::DragMoveCursor,
                             tr("Color of the graph background"));
    // The line samples lie on the background sample (positions in the dialog).
    potentialLineSample = shape(this, "Shape2", QRect(24, 24, 105, 3), Qt::PointingHandCursor,
                                tr("Color of the potential signal line"));
    programLineSample = shape(this, "Shape3", QRect(24, 56, 105, 3), Qt::PointingHandCursor,
                              tr("Color of the current program line"));

    auto button = [this](const char* name, const QString& caption, QRect place) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        // Without auto-default a button that has the focus does not take Return for itself, so
        // Return keeps pressing OK.
        b->setAutoDefault(false);
        return b;
    };
    potentialLineButton = button("Button3", tr("&Potential signal line"), QRect(144, 16, 113, 25));
    programLineButton = button("Button4", tr("Current p&rogram line"), QRect(144, 48, 113, 25));
    backgroundButton = button("Button5", tr("&Background"), QRect(144, 80, 113, 25));
    cancelButton = button("Button1", tr("&Cancel"), QRect(96, 120, 75, 25));
    okButton = button("Button2", tr("&OK"), QRect(184, 120, 75, 25));
    // Return presses OK wherever the focus is, as in the other dialogs.
    okButton->setDefault(true);

    connect(potentialLineButton, &QPushButton::clicked, this, &GraphColorsDialog::choosePotentialLineColor);
    connect(programLineButton, &QPushButton::clicked, this, &GraphColorsDialog::chooseProgramLineColor);
    connect(backgroundButton, &QPushButton::clicked, this, &GraphColorsDialog::chooseBackgroundColor);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // A left click on a sample does the same as its button.
    connect(backgroundSample, &ColorShape::pressed, this, &GraphColorsDialog::backgroundSamplePressed);
    connect(potentialLineSample, &ColorShape::pressed, this, &GraphColorsDialog::potentialLineSamplePressed);
    connect(programLineSample, &ColorShape::pressed, this, &GraphColorsDialog::programLineSamplePressed);
}

namespace {

// A line's sample shows its colour as fill and outline alike.
void setLineSample(ColorShape* sample, int bgr)
{
    // Keeping both colours equal is what lets colors() read a line's colour from its fill alone.
    sample->setFillColor(bgr);
    sample->setOutlineColor(bgr);
}

} // namespace

int GraphColorsDialog::chooseFor(const ColorShape* shape)
{
    // Callers set the sample from whatever comes back, cancelled or not, so a cancel relies on the
    // preset being returned.
    return bgrFromColor(prompts_.chooseColor(colorFromBgr(shape->fillColor())));
}

void GraphColorsDialog::choosePotentialLineColor()
{
    setLineSample(potentialLineSample, chooseFor(potentialLineSample));
}

void GraphColorsDialog::chooseProgramLineColor()
{
    setLineSample(programLineSample, chooseFor(programLineSample));
}

void GraphColorsDialog::chooseBackgroundColor()
{
    // Only the fill changes; the background sample's outline keeps the shape's default of 0.
    backgroundSample->setFillColor(chooseFor(backgroundSample));
}

void GraphColorsDialog::backgroundSamplePressed(Qt::MouseButton button)
{
    // Right and middle presses are ignored.
    if (button == Qt::LeftButton)
        chooseBackgroundColor();
}

void GraphColorsDialog::potentialLineSamplePressed(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        choosePotentialLineColor();
}

void GraphColorsDialog::programLineSamplePressed(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        chooseProgramLineColor();
}

void GraphColorsDialog::setColors(const GraphSetupSettings& colors)
{
    // The whole settings are kept, so that colors() can give back every field the dialog does not
    // show.
    given_ = colors;
    // colorGBkg goes to the background, colorCLine to the potential line and colorFLine to the
    // program line; colors() reads them back the same way.
    backgroundSample->setFillColor(colors.colorGBkg);
    setLineSample(potentialLineSample, colors.colorCLine);
    setLineSample(programLineSample, colors.colorFLine);
}

GraphSetupSettings GraphColorsDialog::colors() const
{
    // Before any setColors, the unshown fields are those of a default GraphSetupSettings.
    GraphSetupSettings colors = given_;
    colors.colorGBkg = backgroundSample->fillColor();
    // Only the fill is read, since setLineSample keeps the outline equal to it.
    colors.colorCLine = potentialLineSample->fillColor();
    colors.colorFLine = programLineSample->fillColor();
    return colors;
}
