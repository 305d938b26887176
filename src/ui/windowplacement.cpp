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

// What the window was to be before the program fitted it to its screen,
// and what the fit made of it; kept with the window while the fit stands.
class FitRecord : public QObject {
public:
    explicit FitRecord(QWidget& window) : QObject(&window) { setObjectName(QStringLiteral("FitRecord")); }
    QRect wanted;
    QRect fitted;
};

FitRecord* fitRecord(const QWidget& window)
{
    return window.findChild<FitRecord*>(QStringLiteral("FitRecord"), Qt::FindDirectChildrenOnly);
}

// The place and size the window is meant to have: the one it had before the
// program last fitted it while it still stands as fitted, else its own.
QRect wantedGeometry(const QWidget& window)
{
    const FitRecord* record = fitRecord(window);
    return record && window.geometry() == record->fitted ? record->wanted : window.geometry();
}

// The free area of `screen` in which a window's frame is sure to lie: at a
// scale that is not whole (1.5) a logical edge can round to one device
// pixel further, so the area loses a logical pixel at its right and bottom.
QRect safeArea(const QScreen& screen)
{
    QRect area = screen.availableGeometry();
    const double ratio = screen.devicePixelRatio();
    if (ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}

void apply(QWidget& window, const FittedWindow& fitted, const QRect& wanted)
{
    window.setMinimumSize(fitted.minimum);
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (window.geometry() != fitted.geometry)
        window.setGeometry(fitted.geometry);
    FitRecord* record = fitRecord(window);
    if (fitted.geometry == wanted) {
        delete record;
        return;
    }
    if (!record)
        record = new FitRecord(window);
    record->wanted = wanted;
    record->fitted = window.geometry();
}

} // namespace

void fitWindowToScreen(QWidget& window, const QSize& designMinimum)
{
    const QScreen* where = screenFor(window, window.frameGeometry());
    if (!where)
        return;
    const QRect wanted = wantedGeometry(window);
    apply(window, fitWindow(safeArea(*where), windowFrameMargins(window), wanted, designMinimum), wanted);
}

QRect windowFrameToStore(const QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return window.normalGeometry();
    return wantedGeometry(window);
}

void restoreWindowFrame(QWidget& window, const WindowSettings& settings, const QSize& designMinimum)
{
    if (settings.frame.isEmpty())
        return;
    const QScreen* where = screenFor(window, settings.frame);
    if (!where)
        return;
    apply(window, fitWindow(safeArea(*where), windowFrameMargins(window), settings.frame, designMinimum),
          settings.frame);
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
