/*
 * Builds the About dialog from nested layouts and keeps its size fixed at the layout's size hint,
 * but never below 298 x 159. The icon and the two name lines share a grid inside a sunken frame;
 * the two date lines stack on the left below it, with OK pushed to the right. fitToContents runs
 * once in the constructor, before the window is centred, and again whenever a layout request
 * arrives, so a font or style change regrows the box. programIcon paints the icon at 16, 32 and 48
 * px, scaling a 32-unit drawing.
 */
#include "aboutbox.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At 16 px s = 0.5 and at 48 px s = 1.5, so every coordinate below is in 32-unit design
        // space.
        const double s = size / 32.0;
        p.setPen(QPen(QColor(40, 40, 40), 1.0 * s));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5 * s, 1.5 * s, 29 * s, 29 * s));
        QPainterPath curve;
        curve.moveTo(4 * s, 26 * s);
        curve.cubicTo(6 * s, 18 * s, 10 * s, 17 * s, 18 * s, 16 * s);
        curve.cubicTo(22 * s, 15.5 * s, 23 * s, 12 * s, 24 * s, 6 * s);
        curve.lineTo(28 * s, 5 * s);
        p.setPen(QPen(QColor(0, 0, 255), 2.2 * s));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        icon.addPixmap(pixmap);
    }
    return icon;
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Layouts, not fixed places: a larger font or scale makes the box larger
    // instead of clipping its texts or laying the date over the button.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel1"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(frame);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(programIcon().pixmap(32, 32));
    ProductName = new QLabel(tr("Programmable stepvane"), frame);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(tr("Version 1.0"), frame);
    Version->setObjectName(QStringLiteral("Version"));

    auto* inFrame = new QGridLayout(frame);
    inFrame->setContentsMargins(8, 8, 8, 8);
    // The wide horizontal gap keeps the texts clear of the icon.
    inFrame->setHorizontalSpacing(48);
    // The icon spans both text rows and sits at their top, not at their centre.
    inFrame->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    inFrame->addWidget(ProductName, 0, 1);
    inFrame->addWidget(Version, 1, 1);
    // Extra width goes to the text column, never to the icon's.
    inFrame->setColumnStretch(1, 1);

    Comments = new QLabel(tr("Last modified:"), this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Copyright = new QLabel(tr("26 January 2005"), this);
    Copyright->setObjectName(QStringLiteral("Copyright"));

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // OK is never smaller than 75 x 25, but grows if its text needs more.
    OKButton->setMinimumSize(75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* dates = new QVBoxLayout;
    dates->addWidget(Comments);
    dates->addWidget(Copyright);
    auto* below = new QHBoxLayout;
    below->addLayout(dates);
    // The stretch pushes OK to the right edge.
    below->addStretch(1);
    // OK lines up with the bottom of the lower date line.
    below->addWidget(OKButton, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // Any height above the layout's hint, such as the 298 x 159 floor, goes to the frame.
    layout->addWidget(frame, 1);
    layout->addLayout(below);
    // Sized before the move below, so the centring uses the final size.
    fitToContents();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The designed 298 x 159, or more when the texts need it.
void AboutBox::fitToContents() { setFixedSize(sizeHint().expandedTo(QSize(298, 159))); }

// A changed font or style reaches the layout as a layout request.
bool AboutBox::event(QEvent* event)
{
    // The base class handles every event first; its result is returned unchanged.
    const bool handled = QDialog::event(event);
    // expandedTo takes the larger value in each dimension: a hint of 250 x 180 gives 298 x 180,
    // and a hint of 320 x 150 gives 320 x 159.
    if (event->type() == QEvent::LayoutRequest)
        fitToContents();
    return handled;
}
