// Places children at their designed rectangles and keeps the distance to the
// parent edges named by their anchors when the parent is resized: anchored
// on both left and right, a child stretches; on the right only, it moves.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

class AnchorLayout {
public:
    explicit AnchorLayout(QSize designSize) : design_(designSize) {}

    void add(QWidget* widget, QRect designRect, int anchors);
    // Recomputes every child for the parent's new size.
    void apply(QSize parentSize) const;

    static QRect place(QRect design, int anchors, QSize designParent, QSize parent);

private:
    struct Item {
        QWidget* widget;
        QRect rect;
        int anchors;
    };
    QSize design_;
    std::vector<Item> items_;
};

// A panel that runs its AnchorLayout whenever it is resized.
class AnchoredPanel : public QWidget {
public:
    AnchoredPanel(QSize designSize, QWidget* parent = nullptr)
        : QWidget(parent), layout_(designSize)
    {
        resize(designSize);
    }
    AnchorLayout& anchors() { return layout_; }

protected:
    void resizeEvent(QResizeEvent*) override { layout_.apply(size()); }

private:
    AnchorLayout layout_;
};

#include <QGroupBox>

// A framed group whose children keep their anchors like AnchoredPanel's.
class AnchoredGroupBox : public QGroupBox {
public:
    AnchoredGroupBox(QSize designSize, QWidget* parent = nullptr)
        : QGroupBox(parent), layout_(designSize)
    {
        resize(designSize);
    }
    AnchorLayout& anchors() { return layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QGroupBox::resizeEvent(event);
        layout_.apply(size());
    }

private:
    AnchorLayout layout_;
};
