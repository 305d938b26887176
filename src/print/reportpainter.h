// The one-page report: heading, framed graph with grid and zero line, the
// damped potential curve, the settings lines and the description. Plain
// drawing code given a QPainter and the page's metrics, so that the same
// code paints a printer's page, a PDF file or an image.
//
// Page coordinates are printer pixels from the top-left corner of the
// printable area, y downwards; positions computed as doubles become pixels
// by numtext::nearest (halves to even).
#pragma once

#include "core/curvesnapshot.h"
#include "core/fieldtexts.h"
#include "core/graphoverlay.h"
#include "print/pagemetrics.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

// The main window's fields as typed, written on the report unchanged.
using ReportTexts = MeasurementFieldTexts;

// What the report shows.
struct ReportContent {
    QString title; // the main window's caption; also the document title
    ReportTexts texts;
    QStringList description; // lines of the description memo
    // Lines of the current program, printed under the current when the run
    // was programmed (the current field empty); none otherwise.
    QStringList program;
    // The currents a run at constant current was given during it (typed),
    // one line under the current: "Applied: 300 nA from 0 s, 600 nA from
    // 18.00 s (typed)"; none when it ran at one current throughout.
    QString applied;
    // The points, damped; the frame spans its axes' TimeMin .. TimeMax and
    // PotMin .. PotMax (s, V). The grid values are written in the axes'
    // units (TimeFactor, PotFactor) and the axis titles name its unit texts.
    CurveSnapshot curve;
    // A second curve on its own scale over the graph (the conductance
    // graph): drawn in its colour across the frame's height, its maxText at
    // the frame's top right corner and minText at its bottom right corner.
    ValueCurve secondCurve;
    // The construction of the transition times (markers and lines), drawn
    // over the curve inside the frame as on the screen.
    TransitionOverlay construction;
    QString analysis;  // the analysis panel's result; no line when empty
    QString printedAt; // when the report was printed, "2026-12-16 14:05"; no line when empty
};

// How it looks: the print dialog's choices and the report settings.
struct ReportStyle {
    QString marginLeft, marginTop, marginRight, marginBottom; // cm, as typed
    bool grid = true;
    // Line widths in pixels of the screen (1/96 inch); on paper they keep
    // their size (printerPixels). Below 1: the printer's thinnest line.
    int frameColor = 0, frameWidth = 1; // 0x00BBGGRR
    int lineColor = 0, lineWidth = 1;
    QFont font;        // PrintFont; its point size sets the text height
    int fontColor = 0; // 0x00BBGGRR
};

// A line width in screen pixels (1/96 inch) as device pixels at `dpi`:
// nearest(width x dpi / 96), at least 1 for a width of 1 or more. Widths
// below 1 are returned as they are.
int printerPixels(int screenPixels, int dpi);

struct ReportTextLine {
    QPoint origin; // top-left corner of the line's text
    QString text;
};

// A text drawn in a box, aligned by `flags` (QPainter::drawText(box, flags, text)).
struct ReportLabel {
    QRect box;
    int flags = 0;
    QString text;
};

// The graph: its frame, scales, grid, zero line, and the values and titles
// of its axes around the frame. The report and the exported graph share it.
struct GraphLayout {
    QRect frame;            // edges included
    double XS = 0, YS = 0;  // pixels per second and per volt
    QList<int> gridColumns; // x of the dashed vertical lines within the frame
    QList<int> gridRows;    // y of the dashed horizontal lines within the frame
    bool zeroLineShown = false;
    int zeroRow = 0;
    int framePen = 1;   // frame, grid and zero line pen, device pixels
    int textHeight = 0; // h(report font)
    // Time values under the frame, potential values left of it, in the axis
    // units; each one that would overlap the one before or leave the page
    // is left out. With the grid: the grid lines' values and the axis ends;
    // without: the axis ends.
    QList<ReportLabel> timeValues;
    QList<ReportLabel> potentialValues;
    ReportLabel timeTitle;      // "Time / s", centred under the time values
    ReportLabel potentialTitle; // "Potential / mV", above the frame's left edge
};

// Every position of the page, computed before anything is drawn.
struct ReportLayout : GraphLayout {
    int L = 0, T = 0, R = 0, B = 0; // margins from the printable area's edges
    int headingHeight = 0;          // h(heading font)
    int y1 = 0, y2 = 0;             // frame top and bottom
    QPoint headingOrigin;
    // The five settings lines, the analysis and printing lines when there
    // are such, then the description.
    QList<ReportTextLine> lines;
};

// h(font): a size in points as printer pixels, nearest(points x dpiY / 72).
int fontHeightPixels(double points, int dpiY);

ReportLayout reportLayout(const PageMetrics& page, const ReportContent& content, const ReportStyle& style);

// The graph alone on a canvas of `size` pixels at `dpi` (text and line
// widths sized for it): the frame with room around it for the values and
// titles of the axes.
GraphLayout graphAloneLayout(QSize size, int dpi, const CurveSnapshot& curve, const ReportStyle& style);

// Told of the stage and of the curve's progress (0..100), only when the
// progress value changes.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    virtual void status(const QString& stage) = 0;
    virtual void progress(int percent) = 0;
};

// Merged: the segments of the curve that stay in one pixel column become one
// line (the graph's column merging at the printer's resolution), which
// leaves the same pixels as one line per segment. PerSegment draws one line
// per segment; kept as the reference for tests and benchmarks.
enum class CurveDrawing { Merged, PerSegment };

// Paints the whole page on a painter that is already active on the device.
void paintReport(QPainter& painter, const PageMetrics& page, const ReportContent& content,
                 const ReportStyle& style, ReportProgress* progress = nullptr,
                 CurveDrawing curve = CurveDrawing::Merged);

// Paints the graph alone (frame, grid, zero line, curve, values and titles
// of the axes, no page text) on a painter active on a canvas of `size`
// pixels at `dpi`; the canvas is filled white first.
void paintGraphAlone(QPainter& painter, QSize size, int dpi, const CurveSnapshot& curve,
                     const ReportStyle& style);

// The progress value while point i of count is drawn: nearest(i x 100 / count).
int curveProgressAt(qsizetype i, qsizetype count);
