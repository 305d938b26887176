// The instrument as a run's acquisition reads it and as a current program
// puts out its set-points: the instrument operations over their port.
#pragma once

#include "core/measurementrun.h"
#include "instrument/instrument.h"

// Time and potential readings, and whether the port has failed since.
class InstrumentSource final : public AcquisitionSource {
public:
    InstrumentSource(InstrumentOps& ops, const PortIo& port) : ops_(ops), port_(port) {}
    double deviceGetTime() override { return ops_.deviceGetTime(); }
    double getPotential() override { return ops_.getPotential(); }
    bool failed() const override { return port_.failed(); }

private:
    InstrumentOps& ops_;
    const PortIo& port_;
};

// A programmed run's set-points, put out by the instrument.
class InstrumentProgramOutput final : public ProgramOutput {
public:
    InstrumentProgramOutput(InstrumentOps& ops, int workingModeRow) : ops_(ops), mode_(workingModeRow) {}
    void beginStep(const ProgramStep& step) override
    {
        ops_.beginProgramStep(step.rangeCurrent(), step.open(), mode_);
    }
    void putCurrent(double amperes) override { ops_.putProgramCurrent(amperes); }

private:
    InstrumentOps& ops_;
    int mode_;
};
