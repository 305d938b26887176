// Where the print dialog's small page preview puts its parts: the area
// inside the margins, the graph frame with its two grid bands, the curve
// sample and the two text samples, for the printer's paper and the chosen
// orientation. Pure computation; the dialog copies the result to its
// controls.
#pragma once

#include "print/pagemetrics.h"

#include <QRect>
#include <QString>

struct PreviewInput {
    PageMetrics page; // the printer in its present setting
    QString left, top, right,
        bottom; // margin texts in cm (leftMarginEdit, topMarginEdit, rightMarginEdit, bottomMarginEdit)
    int orientationRow = 0; // 0 "Portrait", 1 "Ladscape"
    bool grid = true;
};

// Rectangles in pixels; those of the shapes and labels are relative to the
// preview panel, the panel's to its group box. Widths and heights are
// computed as they come and may be 0 or negative when the margins fill the
// paper.
struct PreviewGeometry {
    double PageWidthCm = 0, PageHeightCm = 0; // after turning to the chosen orientation
    double MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0; // cm
    QString caption;       // of the "Page" group: the paper in the chosen orientation
    QRect panel;           // pagePreview
    QRect shape1;          // inside the margins
    QRect shape2;          // graph frame
    QRect shape3;          // horizontal grid band
    QRect shape4;          // vertical grid band
    QRect shape5;          // curve sample
    QRect label3;          // heading sample
    QRect label4;          // description sample
    bool gridShown = true; // horizontalGridShape and verticalGridShape visible
};

inline constexpr int PreviewLabelHeight = 9; // px, for the samples' 7-pixel font
inline constexpr int PreviewCurveHeight = 4; // px, curveShape

PreviewGeometry previewGeometry(const PreviewInput& input);
