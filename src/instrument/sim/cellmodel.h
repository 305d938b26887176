// Electrochemical cell driven by a forced current (galvanostatic).
//
// Working electrode interface: the double-layer capacitance C_dl in parallel
// with
//  - a reversible (Nernstian) couple Ox + n e- = Red, with only Red in the
//    bulk apart from a small fraction of Ox, under semi-infinite linear
//    diffusion (equal diffusion coefficients), and
//  - a background process (solvent oxidation/reduction) with exponential
//    (Tafel) current-potential curves, not diffusion limited, that bounds the
//    potential once the couple's reactant is exhausted at the surface.
// In series: the uncompensated solution resistance R_u (ohmic drop I·R_u).
//
// Anodic current is positive. At a constant anodic current the couple's
// surface fractions follow Sand's law, Red(0,t) = 1 - (t/τ)^½, so after the
// double layer has charged, the potential follows the chronopotentiometric
// wave
//     E = E0 + (RT/nF) ln((ρ + (t/τ)^½) / (1 - (t/τ)^½))
// (the reduction form E0 + (RT/nF) ln((τ^½ - t^½)/t^½) mirrored for an
// oxidation; ρ = bulk Ox/Red, ρ → 0), and climbs steeply at the transition
// time τ towards the background process's potential. I·τ^½ is constant for
// the cell: the parameters give τ at one current.
//
// Diffusion is the convolution of the faradaic current with 1/√(t-u). The
// kernel is written as a sum of exponentials (trapezoid rule on
// 1/√s = π^-½ ∫ e^(x/2) exp(-e^x s) dx), so its history is a few dozen
// numbers updated exactly for a step of constant current. Each step solves
// the charge balance C_dl dE/dt + I_f(E) + I_bg(E) = I implicitly (backward
// Euler) for E, a scalar equation that increases strictly with E and is
// solved by safeguarded Newton: stable for any step length.
//
// In place of the cell a plain resistor can be attached (`load`): the dummy
// cell a technician calibrates against, whose potential is exactly I·R.
#pragma once

#include <optional>
#include <vector>

struct CellParameters {
    double formalPotential = 0.06; // V, E0 of the couple
    int electrons = 2;             // n
    double temperature = 298.15;   // K
    double bulkRatio = 0.05;       // ρ = bulk Ox/Red: rest potential E0 + (RT/nF) ln ρ
    // Transition time `sandTime` (s) at the current `sandCurrent` (A): fixes
    // Sand's n F A √(πD) c / 2 = I·τ^½ (electrode area, diffusion
    // coefficient, bulk concentration together).
    double sandCurrent = 1e-7;
    double sandTime = 40.0;
    // The electrode and the solution that Sand constant stands for: the
    // area A (m², 0.05 cm²) and the diffusion coefficient D (m²/s, 1e-5
    // cm²/s) of the reactant; its bulk concentration follows from them
    // (concentration()).
    double area = 5e-6;
    double diffusion = 1e-9;
    // c = 2 I τ^½ / (n F A √(πD)), mol/m³ (= mmol/L): 0.02339 for the
    // values above.
    double concentration() const;
    double doubleLayer = 1e-6; // F, C_dl (about 20 µF/cm² on 0.05 cm²)
    // Background process: current `backgroundCurrent` (A) at `anodicLimit`
    // (V, and its mirror at `cathodicLimit`), growing e-fold every
    // `backgroundSlope` volts (0.013 V: 30 mV per decade).
    double anodicLimit = 0.15;
    double cathodicLimit = -0.15;
    double backgroundCurrent = 1e-8;
    double backgroundSlope = 0.013;
    // Uncompensated resistance (Ω) with 2, 3 and 4 electrodes: the reference
    // electrode of 3 and the sense electrodes of 4 take most of the solution
    // out of the measured loop.
    double resistance2 = 10e3;
    double resistance3 = 1e3;
    double resistance4 = 200.0;
    // Calibration load (Ω) between the cell leads instead of the cell; 0 is
    // a short. Its potential is I·load whatever the electrode connection.
    std::optional<double> load;
};

class CellModel {
public:
    explicit CellModel(const CellParameters& parameters = {});

    const CellParameters& parameters() const { return p_; }
    // Back to rest: no charge passed, potential at rest.
    void reset();

    // Forces `current` (A, anodic positive) through the interface for `dt`
    // seconds. Intervals are cut into steps of `maxStep`, or into `maxSteps`
    // longer ones (the integration is stable for any step).
    void advance(double dt, double current);

    // Interface potential (V against the reference), without the ohmic drop.
    double interfacePotential() const { return e_; }
    // Potential between the measuring leads with `current` flowing through
    // `resistance` (Ω); with the calibration load attached, through the load
    // alone.
    double potential(double current, double resistance) const
    {
        return p_.load ? current * *p_.load : e_ + current * resistance;
    }
    // Surface concentration of the reactant (Red) as a fraction of its bulk.
    double reactantFraction() const;
    double restPotential() const;
    // Resistance of the measuring loop for 2, 3 or 4 electrodes.
    double resistanceFor(int electrodes) const;

    static constexpr double maxStep = 0.01;  // s
    static constexpr double maxSteps = 1000; // per advance: longer steps beyond

private:
    void step(double dt, double current);
    void prepareStep(double dt);
    double surfaceDeficit(double e) const; // δ = 1 - Red(0)/Red*, from Nernst
    double backgroundCurrent(double e, double* slope) const;

    CellParameters p_;
    double nf_ = 0.0;    // nF/RT, 1/V
    double sand2_ = 0.0; // 2 I τ^½, A s^½
    std::vector<double> rate_, weight_, history_;
    // Per-step factors for the cached step length.
    double cachedDt_ = -1.0;
    std::vector<double> decay_, gain_;
    double gainSum_ = 0.0; // Σ weight·gain / sand2_
    double e_ = 0.0;
};
