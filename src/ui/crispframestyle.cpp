#include "crispframestyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionFrame>

#include <array>
#include <cmath>

namespace {

bool wholeScale(const QPainter* painter)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    return ratio == std::round(ratio);
}

} // namespace

CrispFrameStyle::CrispFrameStyle() = default;

void CrispFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    const bool thin = frame && frame->lineWidth == 1 && frame->midLineWidth == 0 &&
        (frame->frameShape == QFrame::Box || frame->frameShape == QFrame::Panel ||
         frame->frameShape == QFrame::StyledPanel || frame->frameShape == QFrame::WinPanel);
    if (element != CE_ShapedFrame || !thin || wholeScale(painter) || option->rect.width() < 3 ||
        option->rect.height() < 3) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The platform's frame drawn once at scale 1 on a small image gives the
    // colour of each side (a sunken panel's are dark above and light below).
    constexpr int side = 9;
    QImage sample(side, side, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    {
        QPainter samplePainter(&sample);
        QStyleOptionFrame copy = *frame;
        copy.rect = QRect(0, 0, side, side);
        QProxyStyle::drawControl(element, &copy, &samplePainter, widget);
    }
    const int mid = side / 2;
    const QRect r = option->rect;
    const std::array<std::pair<QRect, QColor>, 4> edges = {{
        {QRect(r.left(), r.top(), r.width(), 1), sample.pixelColor(mid, 0)},
        {QRect(r.left(), r.top(), 1, r.height()), sample.pixelColor(0, mid)},
        {QRect(r.left(), r.bottom(), r.width(), 1), sample.pixelColor(mid, side - 1)},
        {QRect(r.right(), r.top(), 1, r.height()), sample.pixelColor(side - 1, mid)},
    }};
    // The lower and right edges last, as the platform's style draws them
    // over the corners they share with the upper and left ones.
    for (const auto& [strip, colour] : edges)
        if (colour.alpha() > 0)
            painter->fillRect(strip, colour);
}

void CrispFrameStyle::install()
{
    if (!qobject_cast<CrispFrameStyle*>(QApplication::style()))
        QApplication::setStyle(new CrispFrameStyle);
}
