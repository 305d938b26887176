/*
 * Maps the printer's paper and the typed margins onto the print dialog's small preview panel. The
 * paper size in cm comes from printer pixels over dpi and is swapped when it disagrees with the
 * chosen orientation. The margins are scaled by the panel's pixels per cm, and every other
 * rectangle is placed from the inner one.
 */
#include "previewgeometry.h"

#include "core/numbertext.h"

namespace {

constexpr double CmPerInch = 2.54;

// The panel: a portrait or a landscape sheet inside the 193 x 193 group.
const QRect PortraitPanel(40, 24, 114, 160);
const QRect LandscapePanel(16, 35, 160, 114);

} // namespace

PreviewGeometry previewGeometry(const PreviewInput& in)
{
    using numtext::nearestInt;
    PreviewGeometry g;
    const PageMetrics& p = in.page;
    // 4961 pixels at 600 dpi gives 4961 * 2.54 / 600, about 21.0 cm.
    g.PageWidthCm = p.paperWidth * CmPerInch / p.dpiX;
    g.PageHeightCm = p.paperHeight * CmPerInch / p.dpiY;
    g.MarginLeft = numtext::numberValue(in.left);
    g.MarginTop = numtext::numberValue(in.top);
    g.MarginRight = numtext::numberValue(in.right);
    g.MarginBottom = numtext::numberValue(in.bottom);

    // The sheet as the chosen orientation turns it.
    if ((in.orientationRow == 0 && g.PageWidthCm > g.PageHeightCm) ||
        (in.orientationRow == 1 && g.PageWidthCm < g.PageHeightCm)) {
        // When turned, the height takes the paper width over dpiX and the width takes the paper
        // height over dpiY.
        g.PageHeightCm = p.paperWidth * CmPerInch / p.dpiX;
        g.PageWidthCm = p.paperHeight * CmPerInch / p.dpiY;
    }
    // The paper as it will be printed: width and height follow the chosen
    // orientation.
    g.caption = QStringLiteral("Page size: ") + numtext::fixedText(g.PageWidthCm, 1) + QStringLiteral(" x ") +
        numtext::fixedText(g.PageHeightCm, 1) + QStringLiteral(" cm");

    g.panel = in.orientationRow == 0 ? PortraitPanel : LandscapePanel;
    const int pw = g.panel.width();
    const int ph = g.panel.height();
    const double wcm = g.PageWidthCm;
    const double hcm = g.PageHeightCm;

    // A 2 cm left margin on a 21 cm portrait sheet in the 114-pixel panel gives 114 * 2 / 21,
    // about 10.86, so 11.
    const int left = nearestInt(pw * g.MarginLeft / wcm);
    const int width = nearestInt((wcm - g.MarginLeft - g.MarginRight) * pw / wcm) - 1;
    const int top = nearestInt(ph * g.MarginTop / hcm);
    const int height = nearestInt((hcm - g.MarginTop - g.MarginBottom) * ph / hcm);
    g.shape1 = QRect(left, top, width, height);

    // Integer divisions cut toward zero, also for negative sizes.
    g.shape2 = QRect(left, top + 10, width, height / 2);
    const QRect& s2 = g.shape2;
    // Each grid band is the frame's middle third. With a frame 100 pixels high, the horizontal
    // band starts 33 down and is 33 high.
    g.shape3 = QRect(left, s2.top() + s2.height() / 3, width, s2.height() / 3);
    g.shape4 = QRect(left + width / 3, s2.top(), width / 3, s2.height());
    // The curve sample runs one pixel in from each side of the frame and starts at its vertical
    // middle.
    g.shape5 = QRect(s2.left() + 1, s2.top() + s2.height() / 2, s2.width() - 2, PreviewCurveHeight);
    g.label3 = QRect(left + 1, top + 1, width - 2, PreviewLabelHeight);
    g.label4 = QRect(left + 1, s2.top() + s2.height() + 2, width - 2, PreviewLabelHeight);
    g.gridShown = in.grid;
    return g;
}
