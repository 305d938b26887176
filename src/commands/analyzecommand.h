// `stepvane --analyze FILE...`: the transition times of measurement files
// as CSV on standard output, without a window or a display.
#pragma once

#include "analysis/sandplotfit.h"
#include "analysis/transitiontime.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// The method of a --method word: "steepest", "tangents", "half-height" (or
// "quarter", the quarter-wave name of the same); nothing for another word.
std::optional<TransitionMethod> transitionMethodFromWord(const QString& word);
// "steepest", "tangents", "half-height": the word of the CSV's method column.
QString transitionMethodWord(TransitionMethod method);

// What --electrons, --area (cm²), --concentration (mmol/L) and
// --diffusion (cm²/s) say of the solution, in SI units: nothing when none is
// given; an `error` naming the option when one is not a number above 0, n
// is not a whole number from 1 to 99, n or the area is missing, or neither
// or both of the concentration and the diffusion coefficient are given.
std::optional<SandSolution> sandSolutionFromOptions(const std::optional<QString>& electrons,
                                                    const std::optional<QString>& area,
                                                    const std::optional<QString>& concentration,
                                                    const std::optional<QString>& diffusion, QString* error);

// The CSV header line (without its line end):
// file,transition,current_A,tau_s,i_sqrt_tau_A_s05,method,E_tau_V,E_tau4_V,n,alpha_n,result,
// u_tau_s,u_i_sqrt_tau_A_s05,sand_slope_A_s05,u_sand_slope_A_s05,sand_intercept_C,
// u_sand_intercept_C,sand_chi2_red,D_m2_s,u_D_m2_s,C_mol_m3,u_C_mol_m3
// (the first eleven as they always were; the rest added after them).
QString analyzeCsvHeader();

// Each file is read and analysed whole (every point, no damping): one row
// per transition in time order (transition 1, 2, ...), or one row whose
// result says why there is none ("no transition", "no transition: still
// rising at the end", "too few points", or for a programmed run whose
// program cannot run "its current program cannot be run: " and why). E(τ/4), n and αn are those of the
// first wave, on its row only. Numbers have 7 significant digits; i·τ½
// carries the sign of the current. A file that cannot be read gets a line
// on `err` ("stepvane: FILE: reason") and no row; the others are analysed
// all the same. Returns 0 when every file was read, 1 otherwise.
//
// u_tau_s and u_i_sqrt_tau_A_s05 are the standard uncertainties of τ and of
// the i·τ½ column (transitionuncertainty.h). The Sand plot's columns are
// filled on the rows that are its points (sandRow: a file's first
// transition at a constant current) once two files give one: the weighted
// line of |i|·τ against τ½ over them (sandPlotFit: slope, intercept, their
// standard errors, χ²ᵣ), and with `solution` D (m²/s) from a given
// concentration or C (mol/m³ = mmol/L) from a given D, with its
// uncertainty.
int analyzeFiles(const QStringList& files, TransitionMethod method, std::FILE* out, std::FILE* err,
                 const std::optional<SandSolution>& solution = std::nullopt);

// The options of --analyze on the program's command line.
struct AnalyzeOptions {
    AnalyzeOptions();
    void addTo(QCommandLineParser& parser) const;
    // With --analyze given: the files named are analysed to standard output
    // (wrong options are said on standard error with the help text); the
    // program's exit status.
    int run(const QCommandLineParser& parser) const;

    const QCommandLineOption analyze, method, electrons, area, concentration, diffusion;
};
