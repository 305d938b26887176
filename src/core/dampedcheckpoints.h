// Checkpoints of the display damping filter (core/damping.h) over a whole
// curve, so that the damped potential of any point costs at most one
// checkpoint spacing of filter steps instead of every point from 0. The
// values are exactly the filter's: from a checkpoint the filter goes on with
// the same steps in the same order.
#pragma once

#include "core/damping.h"
#include "core/datapoint.h"

#include <QtGlobal>

#include <span>
#include <vector>

class DampedCheckpoints {
public:
    // Points between two checkpoints (BM_SlopeAtPick shows the pick cost).
    static constexpr qsizetype Spacing = 1024;

    DampedCheckpoints() = default;
    // One pass of the filter over `points` with `weights`.
    DampedCheckpoints(std::span<const DataPoint> points, DampingWeights weights);

    // Built for these very points (same store, same count) and weights.
    bool matches(std::span<const DataPoint> points, DampingWeights weights) const;

    // The damped potentials of points [first, last) into out[0 .. last - first).
    // The points must be those the checkpoints were built for.
    void damped(std::span<const DataPoint> points, qsizetype first, qsizetype last, double* out) const;

private:
    const DataPoint* data_ = nullptr;
    qsizetype count_ = 0;
    DampingWeights weights_;
    std::vector<double> values_; // values_[j]: the damped potential of point j · Spacing
};
