/*
 * Turns the analysis of a curve into the text the program shows: numbers with SI prefixes and
 * uncertainties, one-line summaries and multi-line details of transitions, conductance summaries,
 * readouts at a picked point and lists of typed currents. analyseCurve picks the analysis for the
 * mode and the applied record and fills the summary, the details and the overlay together.
 * pickContext computes the damped checkpoints and rest potentials once, so pointAnalysisText can
 * reuse them at every pick instead of recomputing them. siUncertainText reads back the prefix
 * siText chose, so a value and its uncertainty are scaled alike.
 */
#include "analysis/analysistext.h"

#include "analysis/conductance.h"
#include "analysis/conductancecurve.h"
#include "analysis/transitionuncertainty.h"
#include "core/numbertext.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString Dash = QStringLiteral("—");
const QString SandUnit = QStringLiteral("A·s½");
const QString Siemens = QStringLiteral("S");

// Prefixes from 1e-15 to 1e9; "u" for micro, as the program's unit lists write it.
constexpr std::array<const char*, 9> Prefixes{"f", "p", "n", "u", "m", "", "k", "M", "G"};
// Groups of three decimal exponents therefore run from -5 (f) to 3 (G).
constexpr int UnitPrefix = 5; // index of ""

// Multiplies by ten exponent times, so an exponent of zero or below gives 1; callers pass only
// non-negative exponents.
double powerOfTen(int exponent)
{
    double p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10; // exact up to 1e22
    return p;
}

QString valueText(double value, int digits)
{
    return std::isfinite(value) ? numtext::formatStr(value, digits) : Dash;
}

} // namespace

// Example: 999.96 V has floor(log10) 2; digitsAt(2) rounds 9999.6 to 10000, so the exponent
// becomes 3 and the digits 1000; group 1 gives "k", shift 3-3-3 = -3, scaled 1000/1000 = 1, so the
// value reads as 1 kV. 0.0012346 A: exponent -3, digits 1235, group -1 ("m"), shift -3, scaled
// 1.235.
QString siText(double value, const QString& unit)
{
    if (!std::isfinite(value))
        return Dash;
    if (value == 0)
        return QStringLiteral("0 ") + unit;
    const double a = std::fabs(value);
    // The decimal exponent of the value rounded to 4 significant digits
    // (999.96 rounds to 1000 and takes the next prefix).
    int exponent = static_cast<int>(std::floor(std::log10(a)));
    // Rounds a to an integer of four significant digits, counting from exponent e; the power of
    // ten is exact, so only the one rounding happens.
    auto digitsAt = [&](int e) {
        const int p = e - 3;
        return p >= 0 ? std::nearbyint(a / powerOfTen(p)) : std::nearbyint(a * powerOfTen(-p));
    };
    double digits = digitsAt(exponent);
    // A wrong exponent shows as digits outside 1000..9999; one step up or down puts them back in
    // range.
    if (digits >= 10000) {
        ++exponent;
        digits = digitsAt(exponent);
    } else if (digits < 1000) { // log10 a hair below a power of ten
        --exponent;
        digits = digitsAt(exponent);
    }
    // Values beyond the prefix table keep the end prefix: 1e12 gets group 3 ("G"), shift 0 and
    // scaled 1000.
    const int group = std::clamp(static_cast<int>(std::floor(exponent / 3.0)), -UnitPrefix,
                                 static_cast<int>(Prefixes.size()) - 1 - UnitPrefix);
    // The rounded digits scaled to the prefix, by an exact power of ten.
    const int shift = exponent - 3 - 3 * group;
    double scaled = shift >= 0 ? digits * powerOfTen(shift) : digits / powerOfTen(-shift);
    if (value < 0)
        scaled = -scaled;
    return numtext::formatStr(scaled, 4) + QLatin1Char(' ') +
        QLatin1String(Prefixes[static_cast<std::size_t>(group + UnitPrefix)]) + unit;
}

// Zero, non-finite values and uncertainties that are not positive fall back to the plain siText
// form, with no uncertainty shown.
QString siUncertainText(double value, double uncertainty, const QString& unit)
{
    if (!std::isfinite(value) || value == 0 || !std::isfinite(uncertainty) || !(uncertainty > 0))
        return siText(value, unit);
    // The prefix siText gives the value.
    const QString plain = siText(value, unit);
    // The prefix is what follows the last space, with the unit cut off the end; for an unprefixed
    // value it is empty and matches index 5, group 0.
    const QString prefix = plain.mid(plain.lastIndexOf(QLatin1Char(' ')) + 1).chopped(unit.size());
    int group = 0;
    for (std::size_t i = 0; i < Prefixes.size(); ++i)
        if (prefix == QLatin1String(Prefixes[i]))
            group = int(i) - UnitPrefix;
    // valueWithUncertainty gets 1000^group as its factor and prefix plus unit as its unit, so both
    // numbers share the prefix of the plain text.
    const double factor = std::pow(1000.0, group);
    return valueWithUncertainty(value, uncertainty, factor, prefix + unit);
}

// Zero and NaN give an empty string, which callers read as "no sense to show".
QString currentSense(double current)
{
    if (current > 0)
        return QStringLiteral("anodic");
    if (current < 0)
        return QStringLiteral("cathodic");
    return {};
}

// Only the first transition is spelled out; the others are counted as "+N more". The sense is
// added only when the Sand product is finite.
QString transitionText(const TransitionAnalysis& analysis, const CurveSnapshot& curve)
{
    switch (analysis.outcome) {
    case TransitionOutcome::Found: {
        const Transition& t = *analysis.first();
        QString text = QStringLiteral("τ ") +
            valueWithUncertainty(t.time, t.timeUncertainty, curve.axes.timeFactor, curve.timeUnit) +
            QStringLiteral(" (") + transitionMethodName(analysis.method) + QStringLiteral("), iτ½ ") +
            siText(std::fabs(t.sandProduct), SandUnit);
        const QString sense = currentSense(t.current);
        if (!sense.isEmpty() && std::isfinite(t.sandProduct))
            text += QLatin1Char(' ') + sense;
        if (analysis.transitions.size() > 1)
            text += QStringLiteral(", +") + QString::number(analysis.transitions.size() - 1) +
                QStringLiteral(" more");
        return text;
    }
    case TransitionOutcome::NoTransition: return QStringLiteral("No transition");
    case TransitionOutcome::StillRising:
        return QStringLiteral("No transition: still rising at the end of the axis");
    case TransitionOutcome::TooFewPoints: return QStringLiteral("Too few points");
    }
    // Reached only for an outcome outside the enum.
    return {};
}

QString transitionDetails(const TransitionAnalysis& analysis, const CurveSnapshot& curve)
{
    if (analysis.outcome != TransitionOutcome::Found)
        return transitionText(analysis, curve);
    // A factor that is zero, negative or NaN is replaced by 1, so the conversions below never
    // divide by it.
    const double timeFactor = curve.axes.timeFactor > 0 ? curve.axes.timeFactor : 1.0;
    const double potFactor = curve.axes.potFactor > 0 ? curve.axes.potFactor : 1.0;
    const auto time = [&](double s, double u) {
        return valueWithUncertainty(s, u, timeFactor, curve.timeUnit);
    };
    const auto potential = [&](double v) {
        return valueText(v / potFactor, 4) + QLatin1Char(' ') + curve.potUnit;
    };
    QStringList lines;
    lines << QStringLiteral("Transition times (%1), from the start of the current:")
                 .arg(transitionMethodName(analysis.method));
    for (std::size_t i = 0; i < analysis.transitions.size(); ++i) {
        const Transition& t = analysis.transitions[i];
        QString line =
            QStringLiteral("%1. τ %2, E(τ) %3, |i|·τ½ %4")
                .arg(i + 1)
                .arg(time(t.time, t.timeUncertainty), potential(t.potential),
                     siUncertainText(std::fabs(t.sandProduct), t.sandProductUncertainty, SandUnit));
        const QString sense = currentSense(t.current);
        if (!sense.isEmpty() && std::isfinite(t.sandProduct))
            line += QLatin1Char(' ') + sense;
        lines << line;
    }
    const WaveDiagnostics& d = analysis.diagnostics;
    // The wave diagnostics line appears only when the analysis marked them valid.
    if (d.valid)
        lines << QStringLiteral(
                     "First wave: E(τ/4) %1; E against ln((τ½ − t½)/t½): slope %2, n %3 (reversible); "
                     "against ln(1 − (t/τ)½): slope %4, αn %5 (irreversible)")
                     .arg(potential(d.quarterPotential), potential(d.reversibleSlope),
                          QString::number(d.n, 'f', 2), potential(d.irreversibleSlope),
                          QString::number(d.alphaN, 'f', 2));
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The range of the curve the conductance graph draws: G from the rest potential.
QString conductanceRangeText(const ValueCurve& g)
{
    // An empty curve or a minimum already shown as a dash gives "G —" rather than a range of
    // dashes.
    if (g.empty() || g.minText == Dash)
        return QStringLiteral("G ") + Dash;
    return QStringLiteral("G ") + g.minText + QStringLiteral(" … ") + g.maxText +
        (g.logarithmic ? QStringLiteral(", log scale") : QString());
}

} // namespace

QString curveAnalysisText(int mode, const CurveSnapshot& curve, TransitionMethod method)
{
    if (curve.points.empty())
        return {};
    switch (mode) {
    case analysis::SlopeAnalysis: return transitionText(findTransitionsWithUncertainty(curve, method), curve);
    case analysis::ConductanceAnalysis: {
        const ConductanceSummary s = conductanceSummary(curve);
        // With no points used, the mean is shown as a dash.
        return QStringLiteral("Mean G ") + (s.used > 0 ? siText(s.mean, Siemens) : Dash);
    }
    case analysis::ConductanceGraph: return conductanceRangeText(conductanceCurve(curve));
    default: return {};
    }
}

CurveAnalysis analyseCurve(int mode, const CurveSnapshot& curve, std::span<const AppliedChange> record,
                           TransitionMethod method)
{
    CurveAnalysis out;
    if (curve.points.empty())
        return out;
    // A record that changes the current leads to analysis step by step, and that analysis gets its
    // uncertainties added before any text is made from it; a record that is empty or constant
    // throughout leads to a single search for transitions over the whole curve.
    if (mode == analysis::SlopeAnalysis && !record.empty() && !constantThroughout(record)) {
        ProgramAnalysis analysis = analyseAppliedSteps(curve, record, method);
        addUncertainties(analysis, curve, method);
        out.text = programAnalysisText(analysis, curve);
        out.details = programAnalysisDetails(analysis, curve);
        out.construction = transitionOverlay(analysis, method);
    } else if (mode == analysis::SlopeAnalysis) {
        const TransitionAnalysis found = findTransitionsWithUncertainty(curve, method);
        out.text = transitionText(found, curve);
        out.details = transitionDetails(found, curve);
        out.construction = transitionOverlay(found);
    } else if (mode == analysis::ConductanceGraph) {
        out.conductance = conductanceCurve(curve);
        // The conductance graph gives the same text for the summary and the details.
        out.text = out.details = conductanceRangeText(out.conductance);
    } else {
        out.text = out.details = curveAnalysisText(mode, curve, method);
    }
    return out;
}

PickContext pickContext(int mode, const CurveSnapshot& curve)
{
    PickContext context;
    // Checkpoints are needed by all three analysis modes; rest potentials only by the graph from
    // the rest potential.
    if (mode == analysis::SlopeAnalysis || mode == analysis::ConductanceAnalysis ||
        mode == analysis::ConductanceGraph)
        context.damped = DampedCheckpoints(curve.points, curve.damping);
    if (mode == analysis::ConductanceGraph)
        context.rest = RestPotentials(curve.points);
    return context;
}

QString pointAnalysisText(int mode, const CurveSnapshot& curve, qsizetype index, const PickContext* context)
{
    // An index outside the points gives an empty string.
    if (index < 0 || index >= qsizetype(curve.points.size()))
        return {};
    const DampedCheckpoints* checkpoints = context ? &context->damped : nullptr;
    switch (mode) {
    case analysis::SlopeAnalysis: {
        const int h = slopeHalfWidth(pointsOnTimeAxis(curve).size());
        const double slope = slopeAt(curve, index, h, checkpoints);
        if (!std::isfinite(slope))
            return QStringLiteral("dE/dt ") + Dash;
        // The slope is divided by the potential factor, so it reads in the displayed potential
        // unit per second.
        return QStringLiteral("dE/dt ") + valueText(slope / curve.axes.potFactor, 4) + QLatin1Char(' ') +
            curve.potUnit + QStringLiteral("/s");
    }
    case analysis::ConductanceAnalysis:
        return QStringLiteral("G ") + siText(conductanceAt(curve, index, checkpoints), Siemens);
    case analysis::ConductanceGraph:
        // Without a context there are no checkpoints and a default-constructed RestPotentials is
        // used.
        return QStringLiteral("G ") +
            siText(conductanceFromRestAt(curve, index, context ? context->rest : RestPotentials(),
                                         checkpoints),
                   Siemens);
    default: return {};
    }
}

QString typedCurrentsText(std::span<const AppliedChange> record)
{
    const bool typed = std::any_of(record.begin(), record.end(), [](const AppliedChange& c) {
        return c.cause == AppliedChange::Cause::Typed;
    });
    const bool constant = std::all_of(record.begin(), record.end(), [](const AppliedChange& c) {
        return c.kind == AppliedChange::Kind::Constant;
    });
    // Lists only records that contain a typed change and consist only of constant currents; an
    // empty record has no typed change and so gives an empty string.
    if (!typed || !constant)
        return {};
    QStringList parts;
    for (const AppliedChange& c : record) {
        // At most 12 entries are written: with 15 changes, 12 are followed by "+3 more".
        if (parts.size() == 12) {
            parts << QStringLiteral("+%1 more").arg(record.size() - 12);
            break;
        }
        parts << QStringLiteral("%1 from %2 s%3")
                     .arg(siText(c.current, QStringLiteral("A")),
                          c.time == 0 ? QStringLiteral("0") : numtext::formatStr(c.time, 4),
                          c.cause == AppliedChange::Cause::Typed ? QStringLiteral(" (typed)") : QString());
    }
    return parts.join(QStringLiteral(", "));
}
