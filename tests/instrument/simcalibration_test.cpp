#include "testmain.h"

#include "core/mobrixtypes.h"
#include "instrument/instrument.h"
#include "instrument/sim/simulatedinstrument.h"

#include <QTest>

namespace {

struct StillClock final : MonotonicClock {
    qint64 milliseconds() const override { return 0; }
};

// The simulated instrument with its own range errors and the calibration
// load, noiseless: what a run reads, uncalibrated or calibrated.
struct LoadRig {
    explicit LoadRig(double ohms)
    {
        SimulatedInstrument::Options options;
        options.noiseCodes = 0.0;
        options.rangeErrors = RangeErrors::documented();
        options.cell.load = ohms;
        sim = std::make_unique<SimulatedInstrument>(options);
        ops = std::make_unique<InstrumentOps>(*sim, selection, calibration, clock);
    }
    // Enters the simulator's documented errors as the calibration.
    void calibrate()
    {
        const RangeErrors e = RangeErrors::documented();
        for (std::size_t r = 0; r < e.potential.size(); ++r) {
            calibration.potentialZeros[r] = QString::number(e.potential[r].zeroCodes);
            calibration.potentialFactors[r] = QString::number(e.potential[r].gain);
        }
        for (std::size_t r = 0; r < e.current.size(); ++r) {
            calibration.currentZeros[r] = QString::number(e.current[r].zeroCodes);
            calibration.currentFactors[r] = QString::number(e.current[r].gain);
        }
    }
    double volts() { return ops->potential.volts(ops->getPotential()); }

    StoredHardwareSelection selection;
    StoredCalibration calibration;
    StillClock clock;
    std::unique_ptr<SimulatedInstrument> sim;
    std::unique_ptr<InstrumentOps> ops;
};

} // namespace

class SimCalibrationTest : public QObject {
    Q_OBJECT
private slots:
    // Each row reaches another pair of ranges. Uncalibrated, the reading is
    // visibly off the intended I·R (more than 5 codes) and the current off by
    // more than a code; with the documented Zero and Factor entered, the
    // current is within half a code of the intended one and the reading
    // within one code of the load's potential.
    void calibrationPutsTheReadingRight_data()
    {
        QTest::addColumn<double>("ohms");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("workingMode");
        QTest::addColumn<int>("potentialRange");
        QTest::addColumn<int>("currentRange");
        QTest::newRow("10 k, 10 uA, 0.5 V") << 10e3 << 1e-5 << 0.2 << 0 << 2 << 2;
        QTest::newRow("10 k, 100 uA, 2 V, 4 electrodes") << 10e3 << 1e-4 << 1.0 << 2 << 1 << 1;
        QTest::newRow("1 k, 1 mA, 5 V") << 1e3 << 1e-3 << 4.0 << 0 << 0 << 0;
        QTest::newRow("100 k, -1 uA, 0.2 V") << 100e3 << -1e-6 << 0.1 << 1 << 3 << 3;
        QTest::newRow("1 M, 50 nA, 0.2 V") << 1e6 << 5e-8 << 0.1 << 0 << 3 << 4;
        QTest::newRow("10 M, 8 nA, 0.2 V") << 10e6 << 8e-9 << 0.1 << 0 << 3 << 5;
        QTest::newRow("100 M, -1 nA, 0.2 V") << 100e6 << -1e-9 << 0.1 << 0 << 3 << 6;
    }
    void calibrationPutsTheReadingRight()
    {
        QFETCH(double, ohms);
        QFETCH(double, current);
        QFETCH(double, span);
        QFETCH(int, workingMode);
        QFETCH(int, potentialRange);
        QFETCH(int, currentRange);
        const RangeErrors errors = RangeErrors::documented();
        const double potentialCode = mobrix::PotentialCodeVolts[std::size_t(potentialRange)] *
                                     errors.potential[std::size_t(potentialRange)].gain;
        const double currentCode = mobrix::CurrentCodeAmperes[std::size_t(currentRange)] *
                                   errors.current[std::size_t(currentRange)].gain;
        for (const bool calibrated : {false, true}) {
            LoadRig rig(ohms);
            if (calibrated)
                rig.calibrate();
            rig.ops->deviceOn(current, span, workingMode);
            QCOMPARE(rig.ops->potentialRange, potentialRange);
            QCOMPARE(rig.ops->currentRange, currentRange);
            rig.sim->advanceTime(10.0); // a resistor: the same at any time
            const double volts = rig.volts();
            const double currentOff = rig.sim->cellCurrent() - current;
            const QString what = QStringLiteral("%1: current off by %2 A, reading %3 V for %4 V")
                                     .arg(calibrated ? "calibrated" : "uncalibrated")
                                     .arg(currentOff).arg(volts).arg(rig.sim->cellPotential());
            if (calibrated) {
                QVERIFY2(qAbs(currentOff) <= 0.5 * currentCode, qPrintable(what));
                QVERIFY2(qAbs(volts - rig.sim->cellPotential()) <= potentialCode, qPrintable(what));
            } else {
                QVERIFY2(qAbs(currentOff) > currentCode, qPrintable(what));
                QVERIFY2(qAbs(volts - current * ohms) > 5 * potentialCode, qPrintable(what));
            }
        }
    }

    // The load is a plain resistor, whatever the electrodes and the time; a
    // short reads the converter's own zero offset.
    void loadIsAResistor()
    {
        LoadRig load(10e3);
        load.ops->deviceOn(1e-5, 0.2, 2);
        QVERIFY(load.sim->cellCurrent() > 9e-6);
        QCOMPARE(load.sim->cellPotential(), load.sim->cellCurrent() * 10e3);
        load.sim->advanceTime(100.0);
        QCOMPARE(load.sim->cellPotential(), load.sim->cellCurrent() * 10e3);
        LoadRig shorted(0.0);
        shorted.ops->deviceOn(1e-3, 0.1, 0);
        QVERIFY(shorted.sim->cellCurrent() > 9e-4);
        QCOMPARE(shorted.sim->cellPotential(), 0.0);
        QCOMPARE(shorted.ops->getPotential(), 2048.0 + RangeErrors::documented().potential[3].zeroCodes);
    }
};

STEPVANE_TEST(SimCalibrationTest)
#include "simcalibration_test.moc"
