#include "windowplacement.h"

#include "data/programsettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

FittedWindow fitWindow(const QRect& available, const QMargins& frame, const QRect& wanted,
                       const QSize& designMinimum)
{
    FittedWindow fitted;
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    fitted.minimum = designMinimum.boundedTo(room).expandedTo(QSize(0, 0));
    const QSize size = wanted.size().boundedTo(room).expandedTo(fitted.minimum).expandedTo(QSize(1, 1));

    QRect outer(wanted.topLeft() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    fitted.geometry = outer.marginsRemoved(frame);
    return fitted;
}

QMargins windowFrameMargins(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    if (window.isVisible() && outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    // Platforms without a desktop (tests, screenshots) frame nothing.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    // Not yet framed: room for a title bar of 40 and borders of 8 device
    // pixels, the larger ones of the common window managers.
    const double ratio = std::max(1.0, window.devicePixelRatioF());
    const int side = int(std::ceil(8 / ratio));
    return {side, int(std::ceil(40 / ratio)), side, side};
}

namespace {

// The screen that holds most of `r`, else the window's own.
QScreen* screenFor(const QWidget& window, const QRect& r)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(r);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    return best ? best : window.screen();
}

void apply(QWidget& window, const FittedWindow& fitted)
{
    window.setMinimumSize(fitted.minimum);
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (window.geometry() != fitted.geometry)
        window.setGeometry(fitted.geometry);
}

} // namespace

void fitWindowToScreen(QWidget& window, const QSize& designMinimum)
{
    const QScreen* where = screenFor(window, window.frameGeometry());
    if (!where)
        return;
    apply(
        window,
        fitWindow(where->availableGeometry(), windowFrameMargins(window), window.geometry(), designMinimum));
}

void restoreWindowFrame(QWidget& window, const WindowSettings& settings, const QSize& designMinimum)
{
    if (settings.frame.isEmpty())
        return;
    const QScreen* where = screenFor(window, settings.frame);
    if (!where)
        return;
    apply(window,
          fitWindow(where->availableGeometry(), windowFrameMargins(window), settings.frame, designMinimum));
    if (settings.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

namespace {

class ScreenFitter : public QObject {
public:
    ScreenFitter(QWidget& window, const QSize& designMinimum)
        : QObject(&window), window_(window), designMinimum_(designMinimum)
    {
        window.installEventFilter(this);
    }

    // The design's least size, the layout's where the design names none.
    QSize designMinimum() const
    {
        const QSize layout = window_.minimumSizeHint().expandedTo(QSize(0, 0));
        return {designMinimum_.width() > 0 ? designMinimum_.width() : layout.width(),
                designMinimum_.height() > 0 ? designMinimum_.height() : layout.height()};
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_)
            return false;
        switch (event->type()) {
        case QEvent::Show: fit(); break;
        case QEvent::Move:
        case QEvent::Resize:
            if (window_.isVisible() && !fitting_ && windowFrameMargins(window_) != fittedWith_)
                fit();
            break;
        default: break;
        }
        return false;
    }

private:
    void fit()
    {
        fitting_ = true;
        fittedWith_ = windowFrameMargins(window_);
        fitWindowToScreen(window_, designMinimum());
        fitting_ = false;
    }

    QWidget& window_;
    QSize designMinimum_;
    QMargins fittedWith_;
    bool fitting_ = false;
};

} // namespace

void keepFittedToScreen(QWidget& window, const QSize& designMinimum)
{
    new ScreenFitter(window, designMinimum);
}
