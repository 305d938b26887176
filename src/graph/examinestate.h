// What examining a curve holds between mouse events: the zoom frame being
// dragged, whether the axes are zoomed and the axis texts to go back to, and
// the point cursor with the point it picked. Plain state with its rules; the
// window draws the figures and writes the controls.
#pragma once

#include "graph/zoomcursor.h"

#include <QString>
#include <array>
#include <optional>

class ExamineState {
public:
    // The axis field texts in the order time minimum, time maximum,
    // potential minimum, potential maximum (timeMinEdit, timeMaxEdit, potentialMinEdit, potentialMaxEdit).
    using AxisTexts = std::array<QString, 4>;

    // ---- Zoom
    bool zooming() const { return zooming_; }
    bool zoomed() const { return zoomed_; }
    const ZoomFrame& frame() const { return frame_; }
    // The axis texts a double click goes back to (those of the first zoom).
    const AxisTexts& unzoomTexts() const { return unzoomTexts_; }
    // The status text from before the drag began, shown again after it.
    const QString& statusBefore() const { return statusBefore_; }

    // A drag begins at (x, y); `status` is the status text it covers.
    void beginZoom(int x, int y, const QString& status);
    // The drag's corner moves (only while zooming).
    void dragTo(int x, int y);
    // The drag ends at the release point: true when the frame as last
    // dragged zooms; frame() then reaches from the press point to the
    // release point. The first zoom keeps `current`, the axis texts to
    // go back to; later zooms keep the first ones.
    bool endZoom(int x, int y, const AxisTexts& current);
    // Back to the axes from before the first zoom: their texts, or nothing
    // when not zoomed.
    std::optional<AxisTexts> unzoom();

    // ---- Point cursor
    bool cursorShown() const { return cursorShown_; }
    int cursorX() const { return lastPick_.cursorX; }
    int cursorY() const { return lastPick_.cursorY; }
    // The last point the cursor picked (index -1: none yet).
    const PointPick& lastPick() const { return lastPick_; }
    void pick(const PointPick& pick);
    // The cross is gone from the picture (a redraw, a new pick).
    void hideCursor() { cursorShown_ = false; }
    // Nothing is picked any more (New, Open, a double click).
    void forgetPick();

private:
    bool zooming_ = false;
    bool zoomed_ = false;
    ZoomFrame frame_;
    QString statusBefore_;
    AxisTexts unzoomTexts_;
    bool cursorShown_ = false;
    PointPick lastPick_;
};
