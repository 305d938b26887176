#include "examinestate.h"

// Holds zoom and point-cursor state between mouse events. beginZoom, dragTo and endZoom run in
// that order; the last two do nothing unless a drag has begun.
void ExamineState::beginZoom(int x, int y, const QString& status)
{
    statusBefore_ = status;
    zooming_ = true;
    frame_ = ZoomFrame{x, y, x, y};
}

void ExamineState::dragTo(int x, int y)
{
    if (!zooming_)
        return;
    frame_.right = x;
    frame_.bottom = y;
}

bool ExamineState::endZoom(int x, int y, const AxisTexts& current)
{
    if (!zooming_)
        return false;
    zooming_ = false;
    // Whether it zooms is the frame as last dragged; the zoom itself goes to
    // the release point.
    if (!zoomFrameZooms(frame_))
        return false;
    frame_.right = x;
    frame_.bottom = y;
    // Only the first zoom stores the texts, so after several zooms an unzoom still returns the
    // original axes.
    if (!zoomed_)
        unzoomTexts_ = current;
    zoomed_ = true;
    return true;
}

std::optional<ExamineState::AxisTexts> ExamineState::unzoom()
{
    if (!zoomed_)
        return std::nullopt;
    // Clearing the flag makes a second unzoom return nothing.
    zoomed_ = false;
    return unzoomTexts_;
}

void ExamineState::pick(const PointPick& pick)
{
    lastPick_ = pick;
    cursorShown_ = true;
}

void ExamineState::forgetPick()
{
    lastPick_ = PointPick();
    cursorShown_ = false;
}
