// The graph alone as an image file for other documents: the framed curve
// with its grid, the values at the grid lines and the axis titles, painted
// by the report's graph code. PNG at a chosen size in pixels, or SVG (vector)
// at a chosen size in centimetres, its text at the report font's size in
// points, so that it keeps that size wherever the picture is placed at its
// own size.
// The file's bytes are made in memory; the caller saves them.
#pragma once

#include "core/curvesnapshot.h"
#include "print/reportpainter.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

inline constexpr QSize DefaultGraphExportSize(1600, 1000);
inline constexpr int MinGraphExportSide = 100;
inline constexpr int MaxGraphExportSide = 20000;
inline constexpr qint64 MaxGraphExportPixels = 50'000'000; // 200 MB as an image in memory

enum class GraphFormat { Png, Svg };

// The SVG picture's size when none is asked: a page's text width.
inline constexpr QSizeF DefaultGraphSvgSizeCm(16.0, 10.0);
inline constexpr double MinGraphSvgSideCm = 2.0;
inline constexpr double MaxGraphSvgSideCm = 100.0;
// The SVG's units: 254 to the inch, a tenth of a millimetre each.
inline constexpr int GraphSvgDpi = 254;

// SVG for a name ending in ".svg" (any case), else PNG.
GraphFormat graphFormatOf(const QString& path);

// "1600 x 1000" (also "1600x1000", "1600 × 1000", "1600*1000") as a size;
// none when it is not two whole numbers, a side lies outside
// MinGraphExportSide .. MaxGraphExportSide or the area exceeds
// MaxGraphExportPixels.
std::optional<QSize> parseGraphExportSize(const QString& text);

// The resolution the graph is drawn at on a canvas of `size`: text and
// lines keep their share of the picture, 96 dpi at 1600 x 1000 pixels
// (the smaller of the two ratios counts), never below 72 dpi so that the
// text stays readable.
int graphExportDpi(QSize size);

// The PNG file of the graph on a canvas of `size` pixels; empty with the
// reason in *error when it could not be made.
QByteArray graphPng(const CurveSnapshot& curve, const ReportStyle& style, QSize size, QString* error);

// "16 x 10" (also "8.5x5.3", "16 × 10 cm", a decimal comma) as a size in
// cm; none when it is not two numbers or a side lies outside
// MinGraphSvgSideCm .. MaxGraphSvgSideCm.
std::optional<QSizeF> parseGraphSvgSize(const QString& text);

// The SVG file of the graph, `sizeCm` wide and high (its width and height
// in millimetres, its view box in GraphSvgDpi units), titled `title`; empty
// with the reason in *error when it could not be made.
QByteArray graphSvg(const CurveSnapshot& curve, const ReportStyle& style, QSizeF sizeCm, const QString& title,
                    QString* error);
