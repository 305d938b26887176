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
#include "print/pagemetrics.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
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
    // The points, damped; the frame spans its axes' TimeMin .. TimeMax and
    // PotMin .. PotMax (s, V). Its unit texts are not used: the report writes
    // the field texts.
    CurveSnapshot curve;
};

// How it looks: the print dialog's choices and the report settings.
struct ReportStyle {
    QString marginLeft, marginTop, marginRight, marginBottom; // cm, as typed
    bool grid = true;
    int frameColor = 0, frameWidth = 1; // 0x00BBGGRR; printer pixels
    int lineColor = 0, lineWidth = 1;
    QFont font;        // PrintFont; its point size sets the text height
    int fontColor = 0; // 0x00BBGGRR
};

struct ReportTextLine {
    QPoint origin; // top-left corner of the line's text
    QString text;
};

// Every position of the page, computed before anything is drawn.
struct ReportLayout {
    int L = 0, T = 0, R = 0, B = 0; // margins from the printable area's edges
    int headingHeight = 0;          // h(heading font)
    int textHeight = 0;             // h(report font)
    int y1 = 0, y2 = 0;             // frame top and bottom
    QRect frame;                    // from (L, y1) to (page width - R, y2), edges included
    double XS = 0, YS = 0;          // pixels per second and per volt
    QPoint headingOrigin;
    QList<ReportTextLine> lines; // the five settings lines, then the description
    QList<int> gridColumns;      // x of the dashed vertical lines within the frame
    QList<int> gridRows;         // y of the dashed horizontal lines within the frame
    bool zeroLineShown = false;
    int zeroRow = 0;
};

// h(font): a size in points as printer pixels, nearest(points x dpiY / 72).
int fontHeightPixels(double points, int dpiY);

ReportLayout reportLayout(const PageMetrics& page, const ReportContent& content, const ReportStyle& style);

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

// The progress value while point i of count is drawn: nearest(i x 100 / count).
int curveProgressAt(qsizetype i, qsizetype count);
