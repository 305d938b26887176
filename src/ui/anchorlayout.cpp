/*
 * AnchorLayout stores each child's designed rectangle and anchors; apply recomputes every child
 * with place from how far the parent's size differs from the designed size.
 */
#include "anchorlayout.h"

void AnchorLayout::addItem(QWidget* widget, QRect designRect, int anchors)
{
    items_.push_back({widget, designRect, anchors});
    // Placed at once, so the child is right before the first resize.
    widget->setGeometry(designRect);
}

QRect AnchorLayout::place(QRect d, int anchors, QSize designParent, QSize parent)
{
    // With a designed width of 300 and a parent of 400, dw = 100: a child anchored left and right
    // grows by 100, and one anchored right only moves 100.
    const int dw = parent.width() - designParent.width();
    const int dh = parent.height() - designParent.height();
    int left = d.left(), width = d.width(), top = d.top(), height = d.height();
    if (anchors & AnchorRight) {
        if (anchors & AnchorLeft)
            width += dw;
        else
            left += dw;
    }
    if (anchors & AnchorBottom) {
        if (anchors & AnchorTop)
            height += dh;
        else
            top += dh;
    }
    // A parent shrunk below the designed size can give a negative size; it is clamped to 0.
    return QRect(left, top, std::max(width, 0), std::max(height, 0));
}

void AnchorLayout::apply(QSize parentSize) const
{
    for (const Item& item : items_)
        item.widget->setGeometry(place(item.rect, item.anchors, design_, parentSize));
}
