/*
 * Lays out the value texts of the grid lines for the window to paint. gridLabels turns each grid
 * column and dotted row into a text rectangle beside the plot, and fits keeps a rectangle only
 * when it stays inside the place's area and clears both the place's taken texts and every label
 * already kept. Labels are tried in order, times first and then potentials, so an earlier value
 * wins over a later one that would overlap it. textExtent narrows a label's rectangle to the width
 * its text takes under a given alignment.
 */
#include "gridlabels.h"

#include "core/axistext.h"

#include <cmath>

namespace {

// Room kept between neighbouring texts.
constexpr int Gap = 4;

bool fits(const QRect& r, const GridLabelPlace& place, const QList<GridLabel>& placed)
{
    // A text that would cross the area's edge is dropped whole, never clipped.
    if (!place.area.contains(r))
        return false;
    // Only the sides get Gap pixels of room, so neighbouring time texts in one row stay at least 4
    // pixels apart.
    const QRect padded = r.adjusted(-Gap, 0, Gap, 0);
    for (const QRect& t : place.taken)
        if (padded.intersects(t))
            return false;
    // Kept labels are grown one pixel up and down, so two potential texts whose rectangles only
    // touch at an edge still count as overlapping.
    for (const GridLabel& l : placed)
        if (padded.intersects(l.rect.adjusted(0, -1, 0, 1)))
            return false;
    return true;
}

} // namespace

QRect textExtent(const QRect& labelRect, const QString& text, Qt::Alignment alignment,
                 const QFontMetrics& metrics)
{
    if (text.isEmpty())
        return {};
    const int width = metrics.horizontalAdvance(text);
    int left = labelRect.left();
    // right() is the last pixel column, hence the + 1: with left 10 and width 50 the right is 59,
    // and a text 20 wide starts at 40.
    if (alignment & Qt::AlignRight)
        left = labelRect.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        left = labelRect.left() + (labelRect.width() - width) / 2;
    return {left, labelRect.top(), width, labelRect.height()};
}

QList<GridLabel> gridLabels(const AxisState& a, const GridGeometry& grid, const GridLabelPlace& place,
                            const QFontMetrics& metrics)
{
    QList<GridLabel> labels;
    const int height = metrics.height();

    // Times: the n-th column stands at n tenths of TimeMax.
    if (a.timeFactor > 0 && std::isfinite(a.timeMax)) {
        // Spacing in the time unit; column n is labelled (n + 1) · spacing, so with timeMax 2 and
        // timeFactor 1 the values are 0.2, 0.4, and so on.
        const double spacing = a.timeMax / 10 / a.timeFactor;
        for (int n = 0; n < grid.columns.size(); ++n) {
            const int x = place.plot.left() + grid.columns[n];
            // Columns are relative to the plot; x already adds plot.left.
            if (grid.columns[n] <= 0 || grid.columns[n] >= place.plot.width() - 1)
                continue; // on or beyond the frame: the end labels say it
            const QString text = gridValueText((n + 1) * spacing, spacing);
            const int width = metrics.horizontalAdvance(text);
            // The text is centred on its line.
            const QRect r(x - width / 2, place.timeRowTop, width, height);
            if (fits(r, place, labels))
                labels.append({r, text});
        }
    }

    // Potentials: each line's own value, with the decimals of the spacing.
    if (a.potFactor > 0) {
        // A tenth of the range, passed only to choose the number of decimals of each value.
        const double spacing = std::fabs(a.potMax - a.potMin) * 0.1;
        for (qsizetype i = 0; i < grid.dottedRows.size() && i < grid.rowPotentials.size(); ++i) {
            const int y = grid.dottedRows[i];
            if (y <= 0 || y >= place.plot.height() - 1)
                continue;
            const QString text = gridValueText(grid.rowPotentials[i] / a.potFactor, spacing / a.potFactor);
            const int width = metrics.horizontalAdvance(text);
            // Right-aligned at potentialRight and centred vertically on the line's row.
            const QRect r(place.potentialRight - width, place.plot.top() + y - height / 2, width, height);
            if (fits(r, place, labels))
                labels.append({r, text});
        }
    }
    return labels;
}
