// `stepvane --analyze FILE...`: the transition times of measurement files
// as CSV on standard output, without a window or a display.
#pragma once

#include "analysis/transitiontime.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// The method of a --method word: "steepest", "tangents", "half-height" (or
// "quarter", the quarter-wave name of the same); nothing for another word.
std::optional<TransitionMethod> transitionMethodFromWord(const QString& word);
// "steepest", "tangents", "half-height": the word of the CSV's method column.
QString transitionMethodWord(TransitionMethod method);

// The CSV header line (without its line end):
// file,transition,current_A,tau_s,i_sqrt_tau_A_s05,method,E_tau_V,E_tau4_V,n,alpha_n,result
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
int analyzeFiles(const QStringList& files, TransitionMethod method, std::FILE* out, std::FILE* err);
