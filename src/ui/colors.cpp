/*
 * Builds the "Graph colors" dialog: a background sample with two thin line samples lying on it,
 * and buttons that open the colour chooser through Prompts. Each sample is a ColorShape that
 * paints its stored 0x00BBGGRR fill and outline through colorFromBgr and signals every mouse
 * press. A left press on a sample runs the same handler as its button. Each handler passes the
 * sample's fill to chooseFor and writes the result back into the sample. OK and Cancel only close
 * the dialog with accept or reject, so the chosen colours live in the samples alone.
 */
#include "colors.h"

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
    // Schedules a repaint; without it the sample would keep showing the old colour until something
    // else repaints it.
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
    // Shrunk by one pixel on the right and bottom because a one-pixel pen's drawRect covers width
    // + 1 by height + 1 pixels, which would put those two outline sides outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Every button is reported; the dialog's handlers act on the left button only.
void ColorShape::mousePressEvent(QMouseEvent* event) { emit pressed(event->button()); }

TForm3::TForm3(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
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

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 257, 105);

    auto shape = [](QWidget* parent, const char* name, QRect place, Qt::CursorShape cursor,
                    const QString& hint) {
        auto* s = new ColorShape(parent);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(place);
        s->setCursor(cursor);
        s->setToolTip(hint);
        return s;
    };
    // Created before the line samples, so as an earlier sibling it is painted beneath them.
    Shape1 = shape(this, "Shape1", QRect(16, 16, 121, 89), Qt::DragMoveCursor,
                   tr("Color of the graph background"));
    // The line samples lie on the background sample (positions in the dialog).
    Shape2 = shape(this, "Shape2", QRect(24, 24, 105, 3), Qt::PointingHandCursor,
                   tr("Color of the potential signal line"));
    Shape3 = shape(this, "Shape3", QRect(24, 56, 105, 3), Qt::PointingHandCursor,
                   tr("Color of the current program line"));

    auto button = [this](const char* name, const QString& caption, QRect place) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        // Without auto-default, focusing one of these buttons does not make it the default, which
        // leaves Return to the default button.
        b->setAutoDefault(false);
        return b;
    };
    Button3 = button("Button3", tr("&Potential signal line"), QRect(144, 16, 113, 25));
    Button4 = button("Button4", tr("Current p&rogram line"), QRect(144, 48, 113, 25));
    Button5 = button("Button5", tr("&Background"), QRect(144, 80, 113, 25));
    Button1 = button("Button1", tr("&Cancel"), QRect(96, 120, 75, 25));
    Button2 = button("Button2", tr("&OK"), QRect(184, 120, 75, 25));
    // Return presses OK wherever the focus is, as in the other dialogs.
    Button2->setDefault(true);

    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm3::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Shape1, &ColorShape::pressed, this, &TForm3::Shape1MouseDown);
    connect(Shape2, &ColorShape::pressed, this, &TForm3::Shape2MouseDown);
    connect(Shape3, &ColorShape::pressed, this, &TForm3::Shape3MouseDown);
}

int TForm3::chooseFor(const ColorShape* shape)
{
    // The sample's BGR fill becomes a QColor for the chooser, and the colour it returns is turned
    // back into the BGR integer the samples hold.
    return bgrFromColor(prompts_.chooseColor(colorFromBgr(shape->fillColor())));
}

void TForm3::Button3Click()
{
    const int c = chooseFor(Shape2);
    // Fill and outline get the same colour, so the 3-pixel-high line shows a single colour.
    Shape2->setFillColor(c);
    Shape2->setOutlineColor(c);
}

void TForm3::Button4Click()
{
    const int c = chooseFor(Shape3);
    Shape3->setFillColor(c);
    Shape3->setOutlineColor(c);
}

// The background sample gets only a fill; its outline is never set here and keeps its initial
// value.
void TForm3::Button5Click() { Shape1->setFillColor(chooseFor(Shape1)); }

void TForm3::Shape1MouseDown(Qt::MouseButton button)
{
    // Right and middle presses do nothing.
    if (button == Qt::LeftButton)
        Button5Click();
}

void TForm3::Shape2MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        Button3Click();
}

void TForm3::Shape3MouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        Button4Click();
}
