#include "windowplacement.h"

#include "data/programsettings.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

int fittedMinimumHeight(int availableHeight, int frameHeight)
{
    constexpr int DesignMinimumHeight = 508;
    constexpr int SmallestHeight = 200; // menu, tool bar and a little of the graph
    return std::clamp(availableHeight - frameHeight, SmallestHeight, DesignMinimumHeight);
}

void fitWindowToScreen(QWidget& window)
{
    const QScreen* where = window.screen();
    if (!where)
        return;
    const QRect free = where->availableGeometry();
    const int frame = std::max(0, window.frameGeometry().height() - window.height());
    window.setMinimumHeight(fittedMinimumHeight(free.height(), frame));
    if (window.isMaximized())
        return;
    if (window.height() + frame > free.height())
        window.resize(window.width(), std::max(window.minimumHeight(), free.height() - frame));
    // Then onto the screen: the frame's bottom and right edges within it.
    QRect placed = window.frameGeometry();
    placed.moveBottom(std::min(placed.bottom(), free.bottom()));
    placed.moveRight(std::min(placed.right(), free.right()));
    placed.moveTopLeft({std::max(placed.left(), free.left()), std::max(placed.top(), free.top())});
    if (placed.topLeft() != window.frameGeometry().topLeft())
        window.move(placed.topLeft());
}

void restoreWindowFrame(QWidget& window, const WindowSettings& settings)
{
    const QScreen* where = window.screen();
    const QRect placed = where ? settings.placedWithin(where->availableGeometry()) : QRect();
    if (placed.isNull())
        return;
    window.setGeometry(placed);
    if (settings.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}
