#pragma once
// The platform's style with frames that stay whole at a scale that is not a
// whole number.
#include <QProxyStyle>

// At a device pixel ratio such as 1.5 a control often starts between two
// device pixels, and the style's 1-pixel frame line then falls beside the
// pixels the control paints: a text box or a panel loses its top and left
// (or every) border line. This style draws such frames (Box, Panel,
// StyledPanel and WinPanel shapes one pixel wide) as four filled strips one
// logical pixel wide, which always cover a device pixel, in the colours the
// platform's style gives each side. At whole scales the platform's style
// draws them as it does.
class CrispFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    CrispFrameStyle(); // over the platform's default style
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // Makes it the application's style unless it already is.
    static void install();
};
