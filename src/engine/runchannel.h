// What the run engine's owner and its acquisition thread share under one
// mutex: requests one way, points and the end the other.
#pragma once

#include "core/appliedrecord.h"
#include "core/currentprogram.h"
#include "core/datapoint.h"
#include "core/measurementrun.h"
#include "core/runcontroller.h"
#include "data/pemfile.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// What the owner's thread and the acquisition's thread share, under one
// mutex: the owner's requests one way, the points and the end the other.
// Nothing is built or called under it but plain copies: a journal header
// is made before the lock is taken.
struct RunChannel {
    std::mutex mutex;
    std::condition_variable wake;    // go, a paced tick allowed, or Stop
    std::condition_variable stepped; // a paced tick done, or the end
    TickAttention attention;         // raised with every request
    // The owner's requests.
    bool go = false; // the instrument is on: the acquisition may read
    bool stopRequested = false;
    bool currentPending = false;
    double current = 0, potentialSpan = 0;
    int workingModeRow = -1;
    double period = 0;           // a new period asked for (s), 0 when none
    bool restartPending = false; // New during the run: the points so far go
    PemWriteInput restartHeader;
    quint64 restartGeneration = 0;
    int permits = 0;
    qint64 ticksDone = 0;
    // What the acquisition hands over.
    std::vector<DataPoint> points;
    AppliedRecord applied; // set-point changes, in time order
    ProgramProgress progress;
    qint64 missed = 0;
    bool ended = false;
    TickEnd end = TickEnd::Continue;
    // An exception ended the acquisition: what it said (no allocation
    // where it is caught, so no second exception there).
    std::array<char, 160> fault{};

    void raise()
    {
        attention.raised.store(true, std::memory_order_relaxed);
        wake.notify_all();
    }
};
