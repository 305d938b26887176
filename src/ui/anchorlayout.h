// Places children at their designed rectangles and keeps the distance to the
// parent edges named by their anchors when the parent is resized: anchored
// on both left and right, a child stretches; on the right only, it moves.
#pragma once

#include <QGroupBox>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

class AnchorLayout {
public:
    explicit AnchorLayout(QSize designSize) : design_(designSize) {}

    // Places the widget at its designed rectangle and returns it.
    template <typename W>
    W* add(W* widget, QRect designRect, int anchors)
    {
        addItem(widget, designRect, anchors);
        return widget;
    }
    // Recomputes every child for the parent's new size.
    void apply(QSize parentSize) const;

    static QRect place(QRect design, int anchors, QSize designParent, QSize parent);

private:
    void addItem(QWidget* widget, QRect designRect, int anchors);
    struct Item {
        QWidget* widget;
        QRect rect;
        int anchors;
    };
    QSize design_;
    std::vector<Item> items_;
};

// A widget of kind Base (a plain panel, a framed group) that runs its
// AnchorLayout whenever it is resized.
template <typename Base>
class Anchored : public Base {
public:
    explicit Anchored(QSize designSize, QWidget* parent = nullptr) : Base(parent), layout_(designSize)
    {
        Base::resize(designSize);
    }
    AnchorLayout& anchors() { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        layout_.apply(Base::size());
    }

private:
    AnchorLayout layout_;
};

using AnchoredPanel = Anchored<QWidget>;
using AnchoredGroupBox = Anchored<QGroupBox>;
