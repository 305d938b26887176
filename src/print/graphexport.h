// The graph alone as an image file for other documents: the framed curve
// with its grid, the values at the grid lines and the axis titles, painted
// by the report's graph code. PNG at a chosen size in pixels, or SVG (vector).
// The file's bytes are made in memory; the caller saves them.
#pragma once

#include "core/curvesnapshot.h"
#include "print/reportpainter.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

inline constexpr QSize DefaultGraphExportSize(1600, 1000);
inline constexpr int MinGraphExportSide = 100;
inline constexpr int MaxGraphExportSide = 20000;
inline constexpr qint64 MaxGraphExportPixels = 50'000'000; // 200 MB as an image in memory

enum class GraphFormat { Png, Svg };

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

// The SVG file of the graph, drawn on a canvas of `size` pixels (its view
// box), titled `title`; empty with the reason in *error when it could not be made.
QByteArray graphSvg(const CurveSnapshot& curve, const ReportStyle& style, QSize size, const QString& title,
                    QString* error);
