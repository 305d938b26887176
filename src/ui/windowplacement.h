// Where a window goes on its screen: brought onto the screen's free area,
// frame included, and no taller than it.
#pragma once

class QWidget;
struct WindowSettings;

// The main window's least height: its design's 508 pixels, or less where the
// screen's free height (less the window frame's own) is smaller, so that
// the whole window fits a small or scaled screen.
int fittedMinimumHeight(int availableHeight, int frameHeight);

// On a screen lower than the design (a small laptop, or a desktop scaled by
// two), the least height shrinks with it and a window taller than the
// screen is made to fit; then the frame is moved onto the screen.
void fitWindowToScreen(QWidget& window);

// The place and size stored at the last close, kept within the screen.
void restoreWindowFrame(QWidget& window, const WindowSettings& settings);
