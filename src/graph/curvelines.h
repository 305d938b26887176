// The curve's pixels, point by point, and the lines a full redraw draws:
// one vertical span for the segments that stay in one pixel column, the
// segments that change column as they are. Shared by the screen graph and
// the printed report, which place the curve by the same rules (positions
// rounded to nearest, halves to even) at different resolutions.
#pragma once

#include "core/datapoint.h"
#include "core/axisscaling.h"
#include "core/damping.h"
#include "graph/graphpainter.h"

#include <QLine>
#include <QPoint>

#include <algorithm>

// v limited to -Limit..Limit; NaN gives -Limit.
template <double Limit>
inline double limitCoordinate(double v)
{
    if (v > Limit)
        return Limit;
    if (!(v >= -Limit))
        return -Limit; // also NaN
    return v;
}

// numtext::nearest for a v within the coordinate limit: adding and taking
// away 1.5 * 2^52 leaves v rounded to an integer by the FPU's rounding to
// nearest, halves to even, as std::nearbyint does, without its call.
inline int pixelOf(double v)
{
    constexpr double RoundingShift = 6755399441055744.0; // 1.5 * 2^52
    return static_cast<int>((v + RoundingShift) - RoundingShift);
}

// The curve's state while points are added, held in plain values so that a
// long run of points keeps it in registers. Rules of one point: x from the
// time, the filter restarted at the first point of a curve, y from the
// damped potential, both limited to the coordinate limit; pixel row counted
// from the top of a box `height` pixels high.
//
// `Limit` bounds the coordinates (px) before rounding; it has to stay below
// 2^31 so that every pixel is an int. Each caller names its own constant
// (the screen graph CurveCoordinateLimit, the report PrintCoordinateLimit).
// A limit known when compiling keeps the two clamps of every point as two
// compares against constants that almost never jump; a limit held in a
// member made the compiler turn them into branch-free selects in the
// column scan of CurveLines, and the full redraw of a million points took
// about two thirds longer (BM_DrawGraph against BM_DrawGraphPerSegment in
// bench/graph_bench.cpp).
template <double Limit>
class CurveStepper {
public:
    static_assert(Limit > 0 && Limit < 2147483647.0, "pixels must fit an int");

    CurveStepper(const CurveState& s, const AxisState& a, int height, double damping, double complement)
        : filter_{damping, complement}, timeMin_(a.timeMin), timeScale_(a.timeScale), potMin_(a.potMin),
          potScale_(a.potScale), height_(height), filterState_(s.filterState), lastX_(s.lastX),
          lastY_(s.lastY), penUp_(s.penUp)
    {}

    bool penUp() const { return penUp_; }
    // Pixel of the last point drawn.
    QPoint lastPixel() const
    {
        return {pixelOf(limitCoordinate<Limit>(lastX_)), height_ - pixelOf(limitCoordinate<Limit>(lastY_))};
    }
    // Takes one point into the curve and returns its pixel.
    QPoint next(double time, double potential)
    {
        lastX_ = limitCoordinate<Limit>((time - timeMin_) * timeScale_);
        if (penUp_) {
            filterState_ = potential;
            penUp_ = false;
        }
        filterState_ = filter_.step(filterState_, potential);
        lastY_ = limitCoordinate<Limit>((filterState_ - potMin_) * potScale_);
        return {pixelOf(lastX_), height_ - pixelOf(lastY_)};
    }
    void store(CurveState& s) const
    {
        s.filterState = filterState_;
        s.lastX = lastX_;
        s.lastY = lastY_;
        s.penUp = penUp_;
    }

private:
    DampingFilter filter_;
    double timeMin_, timeScale_, potMin_, potScale_;
    int height_;
    double filterState_, lastX_, lastY_;
    bool penUp_;
};

// The lines of a full redraw, one at a time: a span of one column that
// stands for consecutive segments within that column, or a segment that
// changes column. The scan of a dense curve spends its time in next(), which
// makes no call and keeps the curve's state in local variables, so that the
// compiler can hold it in registers.
template <double Limit>
class CurveLines {
public:
    using Stepper = CurveStepper<Limit>;

    CurveLines(const Stepper& stepper, const DataPoint* points, qsizetype count)
        : stepper_(stepper), points_(points), count_(count), previous_(stepper.lastPixel()),
          started_(!stepper.penUp())
    {}

    // False when all points are taken. A span runs from its top row to its
    // bottom row in one column; a segment always changes column.
    Q_NEVER_INLINE bool next(QLine& line)
    {
        if (pending_) {
            pending_ = false;
            line = pendingLine_;
            return true;
        }
        Stepper s = stepper_;
        qsizetype i = next_;
        QPoint previous = previous_;
        if (!started_ && i < count_) { // the first point of a curve draws nothing
            previous = s.next(points_[i].time, points_[i].potential);
            ++i;
            started_ = true;
        }
        bool found = false;
        if (i < count_) {
            found = true;
            QPoint pt = s.next(points_[i].time, points_[i].potential);
            ++i;
            if (pt.x() != previous.x()) {
                line = QLine(previous, pt);
                previous = pt;
            } else {
                const int column = pt.x();
                int top = std::min(previous.y(), pt.y());
                int bottom = std::max(previous.y(), pt.y());
                int row = pt.y(); // of the last point in the column
                bool left = false;
                while (i < count_) {
                    pt = s.next(points_[i].time, points_[i].potential);
                    ++i;
                    if (pt.x() != column) {
                        left = true;
                        break;
                    }
                    row = pt.y();
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
                line = QLine(column, top, column, bottom);
                previous = QPoint(column, row);
                if (left) { // the segment out of the column comes next
                    pending_ = true;
                    pendingLine_ = QLine(previous, pt);
                    previous = pt;
                }
            }
        }
        stepper_ = s;
        next_ = i;
        previous_ = previous;
        return found;
    }

    const Stepper& stepper() const { return stepper_; }

private:
    Stepper stepper_;
    const DataPoint* points_;
    qsizetype count_;
    qsizetype next_ = 0;
    QPoint previous_;
    bool started_;
    bool pending_ = false;
    QLine pendingLine_;
};
