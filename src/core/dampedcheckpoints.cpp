/*
 * Builds the checkpoints in one filter pass over the whole curve, keeping the damped value of
 * every Spacing-th point. damped() picks up the filter from the checkpoint at or before `first`
 * and runs it on to `last`, so its values equal a run from point 0. matches() tells a caller
 * whether stored checkpoints still fit the points and weights, since the store is identified only
 * by its pointer and count.
 */
#include "core/dampedcheckpoints.h"

DampedCheckpoints::DampedCheckpoints(std::span<const DataPoint> points, DampingWeights weights)
    : data_(points.data()), count_(qsizetype(points.size())), weights_(weights)
{
    values_.reserve(std::size_t(count_ / Spacing + 1));
    DampingFilter filter{weights.damping, weights.complement};
    for (qsizetype i = 0; i < count_; ++i) {
        const double v = filter.next(points[std::size_t(i)].potential);
        // Point j · Spacing stores the value it gets after filtering; point 0 stores its own
        // potential.
        if (i % Spacing == 0)
            values_.push_back(v);
    }
}

bool DampedCheckpoints::matches(std::span<const DataPoint> points, DampingWeights weights) const
{
    return points.data() == data_ && qsizetype(points.size()) == count_ &&
        weights.damping == weights_.damping && weights.complement == weights_.complement;
}

void DampedCheckpoints::damped(std::span<const DataPoint> points, qsizetype first, qsizetype last,
                               double* out) const
{
    if (first >= last)
        return;
    const qsizetype start = first / Spacing;
    DampingFilter filter{weights_.damping, weights_.complement};
    // Resumes from the checkpoint at or before `first`. For example, first = 2500 gives start = 2:
    // the filter begins at point 2048's value, steps through 2049..last−1, and writes only from
    // point 2500 onwards.
    filter.value = values_[std::size_t(start)];
    filter.started = true;
    qsizetype i = start * Spacing;
    // When `first` is itself a checkpoint, its damped value is that checkpoint; no filter step is
    // needed.
    if (i == first)
        out[0] = filter.value;
    for (++i; i < last; ++i) {
        const double v = filter.next(points[std::size_t(i)].potential);
        if (i >= first)
            out[i - first] = v;
    }
}
