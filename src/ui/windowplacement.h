// Where a window goes on its screen: its least size no larger than the
// screen's free area, and the window, frame included, within that area.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;
struct WindowSettings;

struct FittedWindow {
    QSize minimum;  // least size of the window proper (without its frame)
    QRect geometry; // the window proper; its frame lies around it
    bool operator==(const FittedWindow&) const = default;
};

// The window `wanted` (the window proper, as stored or designed) fitted to
// the free area `available` of its screen, where the desktop's frame adds
// `frame` around it: the least size is the design's `designMinimum` or the
// room the screen leaves, whichever is smaller; the size is the wanted one
// made no larger than that room; and the frame is moved, as little as
// needed, to lie wholly within the area (its top edge, with the title bar,
// last). All in the screen's logical pixels. A wanted window that fits is
// kept as it is.
FittedWindow fitWindow(const QRect& available, const QMargins& frame, const QRect& wanted,
                       const QSize& designMinimum);

// The frame the desktop draws around `window`: its own once it is known,
// else a generous estimate (a title bar and borders as window managers draw
// them in device pixels, so a scaled program sees them smaller). Used before
// the window is shown, when no frame is known yet.
QMargins windowFrameMargins(const QWidget& window);

// Fits a window on its screen now (least size, size and place), leaving a
// maximized or full-screen window's state alone but still setting its least
// size. designMinimum: the least size the window's design wants.
void fitWindowToScreen(QWidget& window, const QSize& designMinimum);

// The place and size stored at the last close, on the screen that holds
// most of it (the window's own when none does), fitted to that screen.
void restoreWindowFrame(QWidget& window, const WindowSettings& settings, const QSize& designMinimum);

// The place and size to keep at close: the one the user last gave the
// window (or the stored or designed one) while the window still stands where
// the program fitted it to a smaller screen, so that a size forced by a
// small screen never replaces the user's; the window's own otherwise (its
// normal place when maximized).
QRect windowFrameToStore(const QWidget& window);

// Keeps `window` fitted to its screen: each time it is shown, and once more
// whenever the desktop's frame around it turns out other than the one it
// was fitted with (a window manager frames a window only after it is shown).
// designMinimum: as for fitWindowToScreen; an empty width or height there
// stands for the window's own least size from its layout.
void keepFittedToScreen(QWidget& window, const QSize& designMinimum);
