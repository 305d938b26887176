// What the tick benchmarks run the acquisition tick over: a port that does
// nothing, the instrument operations as the tick's source, and a sink that
// keeps nothing.
#pragma once

#include "core/measurementrun.h"
#include "instrument/instrument.h"

namespace ticksupport {

class DoNothingPortIo final : public PortIo {
public:
    quint8 read(quint16) override { return 0; }
    void write(quint16, quint8) override {}
};

class OpsSource final : public AcquisitionSource {
public:
    explicit OpsSource(InstrumentOps& ops) : ops_(ops) {}
    double deviceGetTime() override { return ops_.deviceGetTime(); }
    double getPotential() override { return ops_.getPotential(); }

private:
    InstrumentOps& ops_;
};

struct NoSink final : PointSink {
    qint64 count = 0;
    void pointStored(const DataPoint&, qint32) override { ++count; }
};

// Keeps a tick's points, as the acquisition hands them to the journal.
struct BatchSink final : PointSink {
    std::vector<DataPoint> points;
    void pointStored(const DataPoint& point, qint32) override { points.push_back(point); }
};

} // namespace ticksupport
