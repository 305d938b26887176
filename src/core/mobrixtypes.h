// Constant tables of the instrument and of the unit selectors, and the row
// of a selector by its text.
//
// Unit factor tables: entry i is the number of base units (second, volt,
// ampere) in one displayed unit of row i of the matching selector; the row
// order is what binds a row to its factor.
#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <span>

namespace mobrix {

// Period selector periodUnitBox: "ms", "s". Seconds per unit.
inline constexpr std::array<double, 2> PeriodUnitFactors{0.001, 1.0};
// Time-axis selector timeUnitBox: "ms", "s", "min", "h". Seconds per unit.
inline constexpr std::array<double, 4> TimeUnitFactors{0.001, 1.0, 60.0, 3600.0};
// Potential-axis selector potentialUnitBox: "mV", "V". Volts per unit.
inline constexpr std::array<double, 2> PotentialUnitFactors{0.001, 1.0};
// Current selector currentUnitBox: "pA", "nA", "uA", "mA", "A". Amperes per unit.
inline constexpr std::array<double, 5> CurrentUnitFactors{1e-12, 1e-9, 1e-6, 0.001, 1.0};

// Row texts of the selectors, in row order.
inline constexpr std::array<const char*, 2> PeriodUnitNames{"ms", "s"};
inline constexpr std::array<const char*, 4> TimeUnitNames{"ms", "s", "min", "h"};
inline constexpr std::array<const char*, 2> PotentialUnitNames{"mV", "V"};
inline constexpr std::array<const char*, 5> CurrentUnitNames{"pA", "nA", "uA", "mA", "A"};
inline constexpr std::array<const char*, 3> DampingUnitNames{"%", "ms", "s"};
inline constexpr std::array<const char*, 3> WorkingModeNames{"2 electrodes", "3 electrodes", "4 electrodes"};

// Potential input ranges of the QLM-640 converter, range 0..3
// ("5 V", "2 V", "0.5 V", "0.2 V").
// Limit: the largest axis span (V) that still selects the range.
inline constexpr std::array<double, 4> PotentialRangeLimits{5.0, 1.5, 0.3, 0.1};
// Nominal volts per converter code (12-bit, offset binary).
inline constexpr std::array<double, 4> PotentialCodeVolts{0.00244, 0.0009765, 0.000244, 0.00009765};

// Current output ranges of the GSX-310 galvanostat, range 0..6
// ("1 mA", "100 uA", "10 uA", "1 uA", "100 nA", "10 nA", "1 nA").
// Limit: the largest current magnitude (A) that still selects the range.
inline constexpr std::array<double, 7> CurrentRangeLimits{0.0018, 0.00018, 0.000018, 0.0000018,
                                                          1.8e-7, 1.8e-8,  1.8e-9};
// Nominal amperes per converter code (12-bit, offset binary).
inline constexpr std::array<double, 7> CurrentCodeAmperes{9.76e-7,  9.76e-8,  9.76e-9, 9.76e-10,
                                                          9.76e-11, 9.76e-12, 9.76e-13};

inline constexpr std::array<const char*, 4> PotentialRangeNames{"5 V", "2 V", "0.5 V", "0.2 V"};
inline constexpr std::array<const char*, 7> CurrentRangeNames{"1 mA",   "100 uA", "10 uA", "1 uA",
                                                              "100 nA", "10 nA",  "1 nA"};

// Factor of a selector row, or `fallback` when the row is outside the table
// (a selector with no selection has row -1).
template <std::size_t N>
constexpr double factorAt(const std::array<double, N>& table, int row, double fallback)
{
    return row >= 0 && static_cast<std::size_t>(row) < N ? table[static_cast<std::size_t>(row)] : fallback;
}

// The row of a unit selector whose text is exactly `text` (one of `names`),
// or -1 when none is.
inline int unitRow(std::span<const char* const> names, const QString& text)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1StringView(names[i]))
            return static_cast<int>(i);
    return -1;
}

} // namespace mobrix
