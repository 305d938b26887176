// `stepvane measure`: one measurement without a window or a display, through
// the run engine, with the window's checks, program language, journal,
// settings-folder lock and file writer. The options carry the values the
// main window's fields take, each with its unit ("100 nA", "100 ms",
// "2 min", "-200..1500 mV"); calibration, hardware selection and working
// mode come from the settings folder.
//
// While it runs, each stored point goes to standard output as a CSV line
// (time_s,current_A,potential_V) written by a thread of its own; on a
// terminal, one line on standard error follows the run. At the end, at
// SIGINT or SIGTERM (Stop), or at an instrument fault, the points are saved
// through the checked save.
#pragma once

#include <QString>
#include <QStringList>

// The exit statuses of `stepvane measure`.
enum class MeasureStatus {
    Finished = 0,        // ended as planned, or stopped by SIGINT/SIGTERM; the file is saved
    NotStarted = 1,      // the run could not start (the window's refusals, a file, the lock)
    Usage = 2,           // the command line is wrong
    InstrumentFault = 3, // the instrument stopped the run; the points before are saved
    NotSaved = 4,        // the file could not be written; the run journal keeps the points
};

// The lines `stepvane --help` gives the command.
QString measureCommandSummary();

// Runs the command: `arguments` are those after "measure"; `programFolder`
// decides the settings folder as for the window. Needs a QCoreApplication
// (no QGuiApplication: there is no display); runs its event loop until the
// run has ended and its file is written.
MeasureStatus runMeasureCommand(const QStringList& arguments, const QString& programFolder);
