/*
 * Builds the About dialog with every control at a fixed pixel place in a fixed 298 x 159 window,
 * and draws the program icon used in it. programIcon paints the same picture (a dark-bordered
 * white square with a blue curve) at 16, 32 and 48 px into one QIcon, so Qt can pick the size that
 * fits. The constructor takes the 32 px pixmap for the icon label, wires OK to accept, and centres
 * the window on the primary screen once its size is fixed.
 */
#include "about.h"

#include <QFrame>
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
        // A new QPixmap's contents are undefined, so it is cleared first; the corners outside the
        // square stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture is designed on a 32-unit square and scaled: 16 px gives s = 0.5 and 48 px
        // gives s = 1.5, so at 16 px the border square starts at 0.75 px and is 14.5 px wide.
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

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // A fixed size keeps the window from being resized, since the children do not move with it.
    setFixedSize(298, 159);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel1"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(8, 8, 282, 81);

    ProgramIcon = new QLabel(frame);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // Asks for exactly 32 x 32, one of the sizes drawn above, so no scaled copy is needed.
    ProgramIcon->setPixmap(programIcon().pixmap(32, 32));
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProductName = new QLabel(tr("Programmable stepvane"), frame);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(88, 16, 180, 16);
    Version = new QLabel(tr("Version 1.0"), frame);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(88, 40, 180, 16);

    Comments = new QLabel(tr("Last modified:"), this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(16, 96, 160, 16);
    Copyright = new QLabel(tr("26 January 2005"), this);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setGeometry(16, 116, 160, 16);

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 128, 75, 25);
    // Enter presses OK.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the available area (without task bars) after setFixedSize, so rect() is already
    // 298 x 159; with no primary screen the window stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
