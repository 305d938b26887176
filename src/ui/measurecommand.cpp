/*
 * Runs one measurement from the command line, with no window. runMeasureCommand parses the options
 * and builds the measurement fields in layers: the defaults, then a --from file, then the options.
 * It then checks the output folder, the settings-folder lock, the run journal, the current and the
 * program, and starts a RunEngine. MeasureLoop then drives the engine from Qt's event loop: a 40
 * ms timer pulls deliveries, writes each new point as a CSV line to standard output through a
 * LineStream, and keeps a progress line on standard error when that is a terminal. When a delivery
 * reports the end, the loop writes the file, sets the exit status and leaves the event loop. A
 * termination signal asks the engine to stop, and that stop's delivery ends the loop by the same
 * path.
 */
#include "measurecommand.h"

#include "core/currentprogram.h"
#include "core/mobrixtypes.h"
#include "core/monotonicclock.h"
#include "core/numbertext.h"
#include "core/period.h"
#include "core/runcontroller.h"
#include "data/documentfields.h"
#include "data/inifile.h"
#include "data/pemfile.h"
#include "data/pemmeasurement.h"
#include "data/programsettings.h"
#include "data/regularfile.h"
#include "data/settingskeys.h"
#include "data/textcodec.h"
#include "engine/runengine.h"
#include "folderlock.h"
#include "graph/axisscaling.h"
#include "instrument/instrument.h"
#include "linestream.h"
#include "portchoice.h"
#include "settingsfolder.h"
#include "terminationsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <unistd.h>

namespace {

// Refresh of the run, as the window's: the points that came go to the
// stream, the progress line follows.
constexpr int DeliveryMs = 40;
// The progress line is rewritten at most this often.
constexpr qint64 ProgressMs = 250;
// Stream text that may wait for a slow reader: about two million points.
constexpr qsizetype StreamLimit = qsizetype(64) << 20;

// Every message to the user goes through here, prefixed and flushed at once, so it shows while a
// long run is still going.
void say(const QString& text)
{
    const QByteArray line = "stepvane measure: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Joins unit names for usage messages: {"ms", "s"} gives "ms, s".
QString unitList(std::span<const char* const> names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1String(name);
    return list.join(QStringLiteral(", "));
}

// A value as the window's field and unit selector take it: "100 nA",
// "100nA", "2 min". The number's text stays as typed (it is what the file's
// header carries).
struct UnitValue {
    // The text before the unit, trimmed but not parsed; it can be empty, as for "nA" alone, and
    // later checks decide whether it is acceptable.
    QString number;
    QString unit; // the row's text
    // Index of the unit in the names span that matched; -1 until set.
    int row = -1;
};

// The unit is the longest name of `names` that ends the text ("µA" and "μA"
// are "uA"); nothing when none does.
std::optional<UnitValue> splitUnit(QString text, std::span<const char* const> names)
{
    // Trimming first keeps a trailing space from hiding the unit, since the match below is on the
    // text's end.
    text = text.trimmed();
    // Both micro characters are replaced across the whole text, so "100 µA" is matched as "100
    // uA".
    text.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
    int best = -1;
    qsizetype length = 0;
    // Every name is tried. A longer match wins, so "100 ms" takes "ms" over "s". Because the
    // comparison is strict, the first of two equally long names is kept.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QLatin1String name(names[i]);
        if (text.endsWith(name) && name.size() > length) {
            best = int(i);
            length = name.size();
        }
    }
    if (best < 0)
        return std::nullopt;
    // The unit's characters are cut from the end and the rest is trimmed: "100nA" gives number
    // "100", unit "nA" and that name's row.
    return UnitValue{text.left(text.size() - length).trimmed(), QLatin1String(names[std::size_t(best)]),
                     best};
}

// A number in numtext's syntax, with any sign; used for damping and the potential ends.
bool isNumber(const QString& text) { return numtext::parseNumber(text).ok(); }
bool isPositive(const QString& text)
{
    // Both parse success and a value above zero are needed, so "0" and "-5" are refused for
    // --period and --time.
    const numtext::ParsedNumber n = numtext::parseNumber(text);
    return n.ok() && n.value > 0;
}

// Everything a run needs from the command line, the files it names and the
// settings folder.
struct MeasureSetup {
    QString port;
    PemHeaderTexts fields;
    QStringList description;
    QStringList program;
    // Names the option to blame in the message when the program cannot be parsed: "--program" by
    // default, "--from" when the program came from a measurement file.
    QString programOption; // the option the program came from
    // Set by --time. It decides whether the run stops at the time axis and whether a program's
    // length replaces the time axis.
    bool timeGiven = false;
    // Set when a --from file was read; its time axis is then kept for a program run.
    bool fromGiven = false;
    QString output;
    QString settingsFolder;
    // From --read-only-settings: no lock is taken, no journal is kept and no recovery check is
    // made.
    bool readOnly = false;
};

// The lines of a text file as the program memo would hold them.
std::optional<QStringList> readLines(const QString& path, QString* error)
{
    // openRegularFile fills `error` when it refuses the path, and that text goes into the
    // --program message.
    QFile file;
    if (!openRegularFile(path, file, error))
        return std::nullopt;
    QString text = textcodec::decode(file.readAll());
    // "\r\n" comes first in the alternation so that a Windows line end counts as one break, not
    // two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // Drops one empty last element left by a final line break: "a\nb\n" splits to ["a","b",""] and
    // returns ["a","b"].
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The row of a unit selector whose text is `text`, or -1.
int rowOf(std::span<const char* const> names, const QString& text)
{
    // Exact, case-sensitive match. A unit text that is not in the list, such as one read from a
    // --from file, gives -1, and the factor lookups below then fall back to their defaults.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// Turns the header's axis texts into the input computeAxes takes, with the unit texts mapped back
// to selector rows.
AxisInput axisInput(const PemHeaderTexts& f)
{
    AxisInput in;
    in.timeMinText = f.timeMin;
    in.timeMaxText = f.timeMax;
    in.timeUnitRow = rowOf(mobrix::TimeUnitNames, f.timeUnit);
    in.potMinText = f.potMin;
    in.potMaxText = f.potMax;
    in.potUnitRow = rowOf(mobrix::PotentialUnitNames, f.potUnit);
    // No plot: any size gives the same ends, factors and decimals.
    in.width = 1000;
    in.height = 1000;
    return in;
}

// The axes as the window computes them from its fields, starting, as the
// window does, from the axes of the default fields.
AxisState axesFor(const PemHeaderTexts& fields)
{
    // Fills every field from its key's default, as a fresh window would hold it.
    PemHeaderTexts defaults;
    for (const DocumentField& field : DocumentFields)
        defaults.*field.text = QString(field.key.def);
    // computeAxes works from a previous state. The first call gives the state the window would
    // hold with its default fields, and the second starts from it, so the result matches what the
    // window would show after the fields were typed.
    const AxisState start = computeAxes(AxisState(), axisInput(defaults)).state;
    return computeAxes(start, axisInput(fields)).state;
}

// A number of the stream: ten significant digits, far beyond what the
// converter resolves, without the noise of binary fractions ("2.8", not
// "2.8000000000000003").
void appendNumber(QByteArray& out, double value)
{
    // 40 characters hold any double in general format at 10 digits: sign, digits, point and an
    // exponent such as "e-308".
    char buffer[40];
    // In general format with precision 10, 2.8000000000000003 gives "2.8", and 0.000000001 gives
    // "1e-09".
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    // to_chars writes no terminating zero, so the number's length is the distance from the
    // buffer's start to r.ptr.
    out.append(buffer, r.ptr - buffer);
}

// The run from its start to its saved file, in the event loop.
class MeasureLoop {
public:
    // Holds references to the engine and setup, which are locals of runMeasureCommand and outlive
    // the loop. The stream writes to the stdout descriptor with StreamLimit bytes of backlog, and
    // the progress line is kept only when stderr is a terminal.
    MeasureLoop(RunEngine& engine, const MeasureSetup& setup, const AxisState& axes,
                const ProgramUnits& units, std::function<PemWriteInput()> header,
                std::unique_ptr<TerminationSignals> termination)
        : engine_(engine), setup_(setup), axes_(axes), units_(units), header_(std::move(header)),
          termination_(std::move(termination)), stream_(STDOUT_FILENO, StreamLimit),
          terminal_(::isatty(STDERR_FILENO) == 1)
    {}

    MeasureStatus run()
    {
        // The CSV header line counts as no point in the stream's line count.
        stream_.write(QByteArrayLiteral("time_s,current_A,potential_V\n"), 0);
        // Both lambdas keep a reference to this local timer; it lives until run returns, which is
        // after exec has ended.
        QTimer timer;
        timer.setInterval(DeliveryMs);
        // Each tick takes what the engine measured since the last one. Once handle reports the
        // end, the timer is stopped so that nothing is delivered after exit was asked for.
        QObject::connect(&timer, &QTimer::timeout, [this, &timer] {
            if (handle(engine_.deliver()))
                timer.stop();
        });
        // Stop: the instrument off, the points so far saved.
        QObject::connect(termination_.get(), &TerminationSignals::received, [this, &timer] {
            // A signal while the run is going stops it. The stop's delivery goes through handle
            // like a natural end, so the points so far are saved. A signal after the end does
            // nothing.
            if (engine_.running() && handle(engine_.stop()))
                timer.stop();
        });
        // With nextProgress_ at 0, the first tick on a terminal shows the progress line at once.
        progressClock_.start();
        timer.start();
        // Returns after handle calls exit. The exit code it gives is not used here; status_ holds
        // the result.
        QCoreApplication::exec();
        // The file is written: a reader that never reads on can only hold up
        // the end now, and a second Ctrl+C ends the program as usual.
        termination_.reset();
        // The stream is reported once more after it is finished, so a drop or a closed output seen
        // at the end is still told.
        stream_.finish();
        reportStream();
        // The dropped count is given with the output file's path, since the file has the points
        // that the stream lost.
        if (const qint64 dropped = stream_.droppedLines(); dropped > 0)
            say(QStringLiteral("%1 lines were dropped from standard output; %2 has every point.")
                    .arg(numtext::intText(dropped), setup_.output));
        return status_;
    }

private:
    // True once the run has ended (and its file has been written).
    bool handle(const RunDelivery& d)
    {
        // The document's whole point list. The delivery names its new points as a range d.first to
        // d.first + d.count within it.
        const std::span<const DataPoint> points = engine_.document().points().span();
        if (d.count > 0) {
            QByteArray text;
            // About 40 bytes per line, for three numbers and their separators, so the text is
            // seldom reallocated.
            text.reserve(qsizetype(d.count) * 40);
            for (qint32 i = d.first; i < d.first + d.count; ++i) {
                const DataPoint& p = points[std::size_t(i)];
                appendNumber(text, p.time);
                text += ',';
                appendNumber(text, p.current);
                text += ',';
                appendNumber(text, p.potential);
                text += '\n';
            }
            // Passes the line count along with the text; the stream counts what it drops in lines.
            stream_.write(std::move(text), d.count);
            // Program progress is taken only from deliveries that brought points.
            progress_ = d.progress;
        }
        // Checked on every tick, so a slow or closed reader is reported even while no points
        // arrive.
        reportStream();
        if (!d.journalError.isEmpty())
            say(d.journalError);
        if (!d.ended) {
            // The progress line is rewritten at most every 250 ms, on a terminal only. Because the
            // next time is set from now and not from the last deadline, a late tick does not make
            // lines bunch up.
            if (terminal_ && progressClock_.elapsed() >= nextProgress_) {
                nextProgress_ = progressClock_.elapsed() + ProgressMs;
                showProgress();
            }
            return false;
        }
        // The end: the file is written and the status is set before exit is asked for, and exec
        // returns after this handler.
        finish(d.end);
        QCoreApplication::exit(int(status_));
        return true;
    }

    void showProgress()
    {
        // The line shows the last point's time and potential, in the units and decimals of the
        // computed axes, and the point count.
        const std::span<const DataPoint> points = engine_.document().points().span();
        QString line;
        if (!points.empty()) {
            const DataPoint& last = points.back();
            line = numtext::fixedText(last.time / axes_.timeFactor, axes_.timeDecimals) + QLatin1Char(' ') +
                setup_.fields.timeUnit + QStringLiteral("   ") + numtext::intText(qint64(points.size())) +
                QStringLiteral(" points   ") +
                numtext::fixedText(last.potential / axes_.potFactor, axes_.potDecimals) + QLatin1Char(' ') +
                setup_.fields.potUnit;
            // The program's step text is added when programStatus gives one.
            const QString step =
                RunController::programStatus(engine_.programSteps(), progress_, last.time, units_);
            if (!step.isEmpty())
                line += QStringLiteral("   ") + step;
        } else {
            line = QStringLiteral("waiting for the first point");
        }
        // "\r" goes back to the line's start and "\x1b[K" clears what is left of the previous,
        // longer line.
        const QByteArray text = "\r" + line.toUtf8() + "\x1b[K";
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        std::fflush(stderr);
        // Marks the line as open, so that the next message first moves to a new line.
        progressShown_ = true;
    }

    void reportStream()
    {
        // Each of the two stream problems is told once, however many ticks see it.
        if (!dropSaid_ && stream_.droppedLines() > 0) {
            dropSaid_ = true;
            // Ends the progress line first, so the message does not run into it.
            endProgressLine();
            say(QStringLiteral("standard output is read too slowly: lines of the stream are being dropped "
                               "(the file keeps every point)."));
        }
        if (!closedSaid_) {
            // closed() gives the reason the output cannot be written, or an empty text while it
            // can.
            if (const QString reason = stream_.closed(); !reason.isEmpty()) {
                closedSaid_ = true;
                endProgressLine();
                say(QStringLiteral("standard output cannot be written (%1): the stream stops here, the run "
                                   "goes on and its file keeps every point.")
                        .arg(reason));
            }
        }
    }

    void endProgressLine()
    {
        // A newline only when a progress line is open, and the flag is then cleared, so repeated
        // calls add no blank lines.
        if (progressShown_)
            std::fputc('\n', stderr);
        progressShown_ = false;
    }

    void finish(const RunEnd& end)
    {
        // On a terminal, a last progress line shows the state at the end before it is closed.
        if (terminal_)
            showProgress();
        endProgressLine();
        // Any end reason other than these three counts as an instrument fault (exit status 3); the
        // points before it are still saved.
        const bool fault = end.reason != TickEnd::Continue && end.reason != TickEnd::PlannedEnd &&
            end.reason != TickEnd::ProgramEnd;
        status_ = fault ? MeasureStatus::InstrumentFault : MeasureStatus::Finished;
        if (!end.message.isEmpty())
            say(end.message);
        if (const QString missed =
                RunController::missedPeriodsMessage(end.missedPeriods, engine_.document().period());
            !missed.isEmpty())
            say(missed);
        // Runs after status_ is set, so a failed save's NotSaved replaces Finished or
        // InstrumentFault.
        save();
        // The engine's closing note about the journal comes after the save has been tried.
        if (const QString journal = engine_.closing(); !journal.isEmpty())
            say(journal);
    }

    void save()
    {
        // header_ gives the fields, description, program and axes as they stand now; the points
        // and the applied values are added here.
        PemWriteInput in = header_();
        in.curve.points = engine_.document().points().span();
        in.applied = engine_.document().applied();
        QString error;
        bool written = false;
        // A failed allocation while writing is turned into an error text, so the message below and
        // the fallback are still reached.
        try {
            written = writePemFile(setup_.output, in, &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("there is not enough memory to write the file");
        }
        if (written) {
            // After a good write, the engine's note about the journal is told.
            if (const QString journal = engine_.pointsSaved(); !journal.isEmpty())
                say(journal);
            return;
        }
        status_ = MeasureStatus::NotSaved;
        const QString points = numtext::intText(qint64(in.curve.points.size()));
        QString kept;
        // When the journal is kept and its file exists, the points are left there and the message
        // names the journal's path.
        if (engine_.document().journal().enabled() && QFileInfo::exists(engine_.journalPath())) {
            kept = QStringLiteral("The %1 points are kept in the run journal %2: Stepvane offers them back "
                                  "at its next start with this settings folder.")
                       .arg(points, engine_.journalPath());
        } else {
            // Without a journal (read-only settings) the points go somewhere else.
            const QString aside = QDir::temp().filePath(
                QStringLiteral("stepvane-measure-%1.pem").arg(QCoreApplication::applicationPid()));
            QString asideError;
            bool keptAside = false;
            try {
                keptAside = writePemFile(aside, in, &asideError);
            } catch (const std::bad_alloc&) {
                asideError = QStringLiteral("there is not enough memory to write the file");
            }
            kept = keptAside ? QStringLiteral("The %1 points were written to %2 instead.").arg(points, aside)
                             : QStringLiteral("The %1 points could not be written to %2 either: %3.")
                                   .arg(points, aside, asideError);
        }
        // One message names the output, why it failed, and where the points went.
        say(QStringLiteral("--output: %1 could not be saved: %2. %3").arg(setup_.output, error, kept));
    }

    RunEngine& engine_;
    const MeasureSetup& setup_;
    // A copy of the computed axes, whose factors and decimals scale the progress line.
    AxisState axes_;
    ProgramUnits units_;
    // Called at save time, so it gives the header as it is at the end of the run.
    std::function<PemWriteInput()> header_;
    // Owned here; run resets it once the event loop has ended.
    std::unique_ptr<TerminationSignals> termination_;
    LineStream stream_;
    bool terminal_;
    QElapsedTimer progressClock_;
    // Milliseconds on progressClock_ before which no new progress line is drawn.
    qint64 nextProgress_ = 0;
    bool progressShown_ = false;
    ProgramProgress progress_;
    bool dropSaid_ = false;
    bool closedSaid_ = false;
    // Finished unless finish finds a fault or save fails.
    MeasureStatus status_ = MeasureStatus::Finished;
};

// Printed in place of Qt's own usage line, above the option list.
const char* const Synopsis =
    "Usage: stepvane measure [--simulate | --port=SPEC] (--current=\"100 nA\" | --program=FILE)\n"
    "                        [--period=\"100 ms\"] [--time=\"60 s\"] [--potential=\"-200..1500 mV\"]\n"
    "                        [--damping=\"0 %\"] [--description=TEXT] [--from=FILE.pem]\n"
    "                        [--settings=FOLDER] [--read-only-settings] --output=FILE.pem\n";

// Says the problem, then prints the synopsis and option help to stderr; the result is the Usage
// status.
MeasureStatus usage(const QString& message, const QCommandLineParser& parser)
{
    say(message);
    QString help = parser.helpText();
    // The help text's first line is Qt's usage line; taking what follows the first newline drops
    // it. Without a newline, indexOf gives -1 and the whole text is kept.
    help = help.mid(help.indexOf(QLatin1Char('\n')) + 1); // Qt's own usage line
    std::fprintf(stderr, "\n%s%s", Synopsis, help.toUtf8().constData());
    return MeasureStatus::Usage;
}

} // namespace

// The short description of the command for the program's general help.
QString measureCommandSummary()
{
    return QStringLiteral(
        "Commands:\n"
        "  stepvane measure --simulate --current=\"100 nA\" --time=\"60 s\" --output=FILE.pem\n"
        "      One measurement without a window (no display needed): the points are streamed as\n"
        "      CSV to standard output and saved to the file; SIGINT or SIGTERM stops the run and\n"
        "      saves what was measured. Exit status 0 finished or stopped, 1 the run could not\n"
        "      start, 2 usage, 3 an instrument fault (points saved), 4 the file could not be\n"
        "      saved (the run journal keeps the points). `stepvane measure --help` lists its\n"
        "      options.");
}

// Checks are ordered from cheap to costly: option syntax and units first, then files, the output
// folder, the settings lock, the journal and the current, and the instrument last. Any refusal
// returns before the instrument is started.
MeasureStatus runMeasureCommand(const QStringList& arguments, const QString& programFolder)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("One measurement without a window. Values carry their unit as the window's\n"
                       "fields do. Each stored point goes to standard output as CSV\n"
                       "(time_s,current_A,potential_V); on a terminal a line on standard error\n"
                       "follows the run. SIGINT and SIGTERM stop the run as Stop does and save the\n"
                       "points measured.\n\n"
                       "Exit status: 0 finished or stopped, 1 the run could not start, 2 usage,\n"
                       "3 an instrument fault (the points before it saved), 4 the file could not\n"
                       "be saved (the run journal keeps the points, its path is named)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use the simulated instrument (same as --port=sim)."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port backend, as for the window: sim, sim:load=OHMS, "
                                                 "ppdev[:DEVICE] (default) or devport."),
                                  QStringLiteral("spec"), QStringLiteral("ppdev"));
    const QCommandLineOption current(
        QStringLiteral("current"),
        QStringLiteral(
            "The constant current with its unit: pA, nA, uA (or µA), mA, A. For example \"100 nA\"."),
        QStringLiteral("value"));
    const QCommandLineOption program(
        QStringLiteral("program"),
        QStringLiteral(
            "A current program (the window's program language) to run instead of a constant "
            "current. Numbers without a unit are in nA (or the unit of --from's current), limits in "
            "the unit of --potential."),
        QStringLiteral("file"));
    const QCommandLineOption period(QStringLiteral("period"),
                                    QStringLiteral("The measurement period: ms or s (default \"100 ms\")."),
                                    QStringLiteral("value"));
    const QCommandLineOption time(
        QStringLiteral("time"),
        QStringLiteral("The run's length, ms, s, min or h: it ends a constant-current "
                       "run (default: the time axis, \"100 s\"), and a program if it "
                       "comes first. Also the file's time axis."),
        QStringLiteral("value"));
    const QCommandLineOption potential(
        QStringLiteral("potential"),
        QStringLiteral("The potential axis, MIN..MAX in mV or V (default \"0..200 mV\"): it chooses the "
                       "converter's range and the unit of a program's limits and of the file."),
        QStringLiteral("range"));
    const QCommandLineOption damping(QStringLiteral("damping"),
                                     QStringLiteral("The display damping kept in the file: %, ms or s."),
                                     QStringLiteral("value"));
    const QCommandLineOption description(
        QStringLiteral("description"), QStringLiteral("The description kept in the file (\\n breaks lines)."),
        QStringLiteral("text"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Take every setting (axes, period, damping, current, "
                                                 "description, program) from a measurement file; the options "
                                                 "given beside it win."),
                                  QStringLiteral("file"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("The file the measurement is saved to (replaced atomically)."),
        QStringLiteral("file"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("The settings folder (calibration, hardware selection, "
                       "working mode, run journal, lock) instead of the program's."),
        QStringLiteral("folder"));
    const QCommandLineOption readOnly(QStringLiteral("read-only-settings"),
                                      QStringLiteral("Read the settings but keep no run journal and take no "
                                                     "lock, beside a program that holds the folder."));
    for (const QCommandLineOption* option : {&simulate, &port, &current, &program, &period, &time, &potential,
                                             &damping, &description, &from, &output, &settings, &readOnly})
        parser.addOption(*option);

    // The parser expects the program name first, and `arguments` holds only the command's own
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("stepvane")} + arguments))
        return usage(parser.errorText(), parser);
    // Help goes to standard output with status Finished, since it was asked for.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        std::printf("%s%s", Synopsis, text.toUtf8().constData());
        return MeasureStatus::Finished;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument \"%1\".").arg(parser.positionalArguments().front()),
                     parser);
    // An empty value is refused as well as a missing option.
    if (!parser.isSet(output) || parser.value(output).isEmpty())
        return usage(QStringLiteral("--output=FILE.pem is needed: the file the measurement is saved to."),
                     parser);
    if (parser.isSet(current) && parser.isSet(program))
        return usage(QStringLiteral("--current and --program exclude each other: a run follows a constant "
                                    "current or a program."),
                     parser);
    // --from alone is enough: its file supplies the current or the program.
    if (!parser.isSet(current) && !parser.isSet(program) && !parser.isSet(from))
        return usage(
            QStringLiteral("give the current (--current=\"100 nA\"), a program (--program=FILE) or a "
                           "measurement to repeat (--from=FILE.pem)."),
            parser);
    if (parser.isSet(simulate) && parser.isSet(port))
        return usage(QStringLiteral("--simulate and --port exclude each other."), parser);

    // The values: each with its unit.
    const auto valued = [&](const QCommandLineOption& option, std::span<const char* const> names,
                            QString* problem) -> std::optional<UnitValue> {
        // An option that was not given yields nothing and leaves `problem` untouched.
        if (!parser.isSet(option))
            return std::nullopt;
        const QString name = QStringLiteral("--") + option.names().front();
        std::optional<UnitValue> v = splitUnit(parser.value(option), names);
        // Each failing option overwrites `problem`, so only the last failure in the order current,
        // period, time, potential, damping is reported.
        if (!v)
            *problem = QStringLiteral("%1: \"%2\" needs one of the units %3.")
                           .arg(name, parser.value(option), unitList(names));
        return v;
    };
    QString problem;
    const std::optional<UnitValue> currentValue = valued(current, mobrix::CurrentUnitNames, &problem);
    const std::optional<UnitValue> periodValue = valued(period, mobrix::PeriodUnitNames, &problem);
    const std::optional<UnitValue> timeValue = valued(time, mobrix::TimeUnitNames, &problem);
    const std::optional<UnitValue> potentialValue = valued(potential, mobrix::PotentialUnitNames, &problem);
    const std::optional<UnitValue> dampingValue = valued(damping, mobrix::DampingUnitNames, &problem);
    if (!problem.isEmpty())
        return usage(problem, parser);
    if (periodValue && !isPositive(periodValue->number))
        return usage(QStringLiteral("--period: \"%1\" is not a positive number.").arg(periodValue->number),
                     parser);
    if (timeValue && !isPositive(timeValue->number))
        return usage(QStringLiteral("--time: \"%1\" is not a positive number.").arg(timeValue->number),
                     parser);
    // Damping may be any number, zero or negative included.
    if (dampingValue && !isNumber(dampingValue->number))
        return usage(QStringLiteral("--damping: \"%1\" is not a number.").arg(dampingValue->number), parser);
    QString potMin, potMax;
    if (potentialValue) {
        // "-200..1500 mV" gives number "-200..1500", dots at 4, potMin "-200" and potMax "1500".
        const qsizetype dots = potentialValue->number.indexOf(QStringLiteral(".."));
        potMin = potentialValue->number.left(dots).trimmed();
        potMax = potentialValue->number.mid(dots + 2).trimmed();
        // Also refuses "5..5": an axis needs two different ends. A range written from high to low
        // is not refused here.
        if (dots < 0 || !isNumber(potMin) || !isNumber(potMax) ||
            numtext::numberValue(potMin) == numtext::numberValue(potMax))
            return usage(
                QStringLiteral("--potential: \"%1\" is not a range MIN..MAX of two different numbers, "
                               "as \"-200..1500 mV\".")
                    .arg(parser.value(potential)),
                parser);
    }
    // --simulate is the same as --port=sim; otherwise the port's value, or its default.
    const QString portChoice = parser.isSet(simulate) ? QStringLiteral("sim") : parser.value(port);
    QString portError;
    // Made before any file is read, so a wrong port spec is a usage error.
    std::unique_ptr<PortIo> ports = makePortIo(portChoice, &portError);
    if (!ports)
        return usage(QStringLiteral("--port: ") + portError + QLatin1Char('.'), parser);

    // The fields: the program's defaults, then the file to repeat, then the options.
    MeasureSetup setup;
    setup.port = portChoice;
    for (const DocumentField& field : DocumentFields)
        setup.fields.*field.text = QString(field.key.def);
    setup.programOption = QStringLiteral("--program");
    if (parser.isSet(from)) {
        PemMeasurement file;
        QString error;
        if (!readPemMeasurement(parser.value(from), file, &error)) {
            say(QStringLiteral("--from: %1: %2.").arg(parser.value(from), error));
            return MeasureStatus::NotStarted;
        }
        // The file's header replaces all the defaults, the units included.
        setup.fields = file.fields;
        setup.description = file.description;
        setup.program = file.program;
        setup.fromGiven = true;
        // Program errors now name --from, unless --program below names its own file.
        setup.programOption = QStringLiteral("--from");
    }
    if (parser.isSet(program)) {
        QString error;
        const std::optional<QStringList> lines = readLines(parser.value(program), &error);
        if (!lines) {
            say(QStringLiteral("--program: %1: %2.").arg(parser.value(program), error));
            return MeasureStatus::NotStarted;
        }
        // A file with no command would otherwise run as a program that does nothing.
        if (!programHasCommands(*lines)) {
            say(QStringLiteral("--program: %1 holds no command of the current program.")
                    .arg(parser.value(program)));
            return MeasureStatus::NotStarted;
        }
        setup.program = *lines;
        setup.fields.current.clear(); // an empty current field runs the program
        setup.programOption = QStringLiteral("--program");
    }
    // --current beside --from clears the way for a constant-current run: the file's program stays
    // in setup.program and in the saved header, but it is not run, since a program runs only while
    // the current field is empty.
    if (currentValue) {
        setup.fields.current = currentValue->number;
        setup.fields.currentUnit = currentValue->unit;
    }
    if (periodValue) {
        setup.fields.period = periodValue->number;
        setup.fields.periodUnit = periodValue->unit;
    }
    if (timeValue) {
        // --time always sets the time axis from 0, in the given unit.
        setup.fields.timeMin = QStringLiteral("0");
        setup.fields.timeMax = timeValue->number;
        setup.fields.timeUnit = timeValue->unit;
        setup.timeGiven = true;
    }
    if (potentialValue) {
        setup.fields.potMin = potMin;
        setup.fields.potMax = potMax;
        setup.fields.potUnit = potentialValue->unit;
    }
    if (dampingValue) {
        setup.fields.damping = dampingValue->number;
        setup.fields.dampingUnit = dampingValue->unit;
    }
    // Each newline character in the value starts a new description line.
    if (parser.isSet(description))
        setup.description = parser.value(description).split(QLatin1Char('\n'));

    // The file's folder is checked now, not after a long run.
    setup.output = QFileInfo(parser.value(output)).absoluteFilePath();
    const QFileInfo outputFolder(QFileInfo(setup.output).absolutePath());
    // Refused when the path is a folder, or when its folder is missing or not writable; the
    // message names which.
    if (QFileInfo(setup.output).isDir() || !outputFolder.isDir() || !outputFolder.isWritable()) {
        say(QStringLiteral("--output: %1 cannot be written: %2.")
                .arg(setup.output,
                     QFileInfo(setup.output).isDir() ? QStringLiteral("it is a folder")
                         : !outputFolder.isDir()
                         ? QStringLiteral("the folder %1 does not exist").arg(outputFolder.filePath())
                         : QStringLiteral("the folder %1 is not writable").arg(outputFolder.filePath())));
        return MeasureStatus::NotStarted;
    }

    // The settings folder, held as the window holds it.
    if (parser.isSet(settings)) {
        setup.settingsFolder = QDir(parser.value(settings)).absolutePath();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(setup.settingsFolder)) {
            say(QStringLiteral("--settings: the folder %1 cannot be made.").arg(setup.settingsFolder));
            return MeasureStatus::NotStarted;
        }
    } else {
        setup.settingsFolder = settingsFolderFor(programFolder);
    }
    setup.readOnly = parser.isSet(readOnly);
    std::unique_ptr<SettingsFolderLock> lock;
    if (!setup.readOnly) {
        // The lock lives in this function's scope and is held until the command returns, through
        // the run and the save.
        lock = std::make_unique<SettingsFolderLock>(setup.settingsFolder);
        if (lock->state() == SettingsFolderLock::State::HeldByOther) {
            say(QStringLiteral(
                    "Stepvane is already running (%1) with the settings folder %2. Two copies on one "
                    "folder would overwrite each other's run journal. --read-only-settings runs "
                    "without journal and lock.")
                    .arg(lock->holder(), QDir::toNativeSeparators(setup.settingsFolder)));
            return MeasureStatus::NotStarted;
        }
        // A lock whose holder cannot be checked: no one is there to take it
        // over, so it is said what it is and how to get out.
        if (lock->state() == SettingsFolderLock::State::Unverified) {
            // An empty host is reported as "this computer".
            const QString host = lock->otherHost();
            say(QStringLiteral(
                    "The settings folder %1 is locked by the file %2, which says %3; whether a copy "
                    "of Stepvane still uses the folder cannot be told. Removing the file is safe "
                    "when no copy runs with this folder on %4. --read-only-settings runs without "
                    "journal and lock.")
                    .arg(QDir::toNativeSeparators(setup.settingsFolder),
                         QDir::toNativeSeparators(lock->filePath()), lock->contents(),
                         host.isEmpty() ? QStringLiteral("this computer")
                                        : QStringLiteral("host %1").arg(host)));
            return MeasureStatus::NotStarted;
        }
    }
    // Working mode, hardware selection and calibration come from the settings file in the chosen
    // folder.
    const IniFile ini(setup.settingsFolder + QLatin1Char('/') + settingskeys::FileName);
    const SetupSettings stored = SetupSettings::read(ini);
    const HardwareSettings hardware = HardwareSettings::read(ini);
    const CalibrationSettings calibrationTexts = CalibrationSettings::read(ini);
    StoredHardwareSelection selection;
    selection.timer = hardware.timer;
    selection.galvanostat = hardware.galvanostat;
    StoredCalibration calibration;
    // The calibration texts are copied element by element, as many as the StoredCalibration arrays
    // hold.
    for (std::size_t i = 0; i < calibration.potentialZeros.size(); ++i) {
        calibration.potentialZeros[i] = calibrationTexts.potentialZeros[i];
        calibration.potentialFactors[i] = calibrationTexts.potentialFactors[i];
    }
    for (std::size_t i = 0; i < calibration.currentZeros.size(); ++i) {
        calibration.currentZeros[i] = calibrationTexts.currentZeros[i];
        calibration.currentFactors[i] = calibrationTexts.currentFactors[i];
    }

    // From here on SIGINT and SIGTERM stop the run, once the loop runs.
    auto termination = std::make_unique<TerminationSignals>();
    std::signal(SIGPIPE, SIG_IGN); // a reader gone is an error of a write, not the end

    SteadyClock clock;
    // The journal beside the settings file, as the window's.
    const QString journalPath =
        QFileInfo(setup.settingsFolder + QLatin1Char('/') + settingskeys::FileName).absolutePath() +
        QStringLiteral("/stepvane-journal.pem");
    // The journal is kept unless the settings are read-only.
    RunEngine engine(*ports, clock, journalPath, !setup.readOnly);
    engine.setInstrumentSources(selection, calibration);
    AxisState axes = axesFor(setup.fields);
    // Captures setup and axes by reference, so the header computed later by the engine and by save
    // reflects the axes recomputed for a program's length.
    const auto header = [&setup, &axes] {
        PemWriteInput in;
        in.header = setup.fields;
        in.description = setup.description;
        in.program = setup.program;
        in.curve.axes = axes;
        in.curve.timeUnit = setup.fields.timeUnit;
        in.curve.potUnit = setup.fields.potUnit;
        return in;
    };
    engine.setHeaderSource(header);

    // A measurement an earlier program left unsaved is not replaced.
    if (!setup.readOnly) {
        // The offer is judged against the header this run would write.
        const RecoveryOffer offer = engine.recoveryOffer(pemFileBytes(header()));
        // A notice is told and the run goes on; a question stops the command, so the unsaved
        // measurement is not overwritten.
        if (offer.kind == RecoveryOffer::Kind::Notice)
            say(offer.text);
        if (offer.kind == RecoveryOffer::Kind::Question) {
            say(QStringLiteral("The run journal %1 holds a measurement that was not saved (%2 points). Start "
                               "Stepvane to recover or discard it; a run here would replace it. "
                               "--read-only-settings runs without the journal.")
                    .arg(journalPath, numtext::intText(offer.found.file.dataLineCount)));
            return MeasureStatus::NotStarted;
        }
    }

    // The window's checks, in the window's order.
    if (const QString refused = RunController::currentTextError(setup.fields.current); !refused.isEmpty()) {
        say(QStringLiteral("--current: ") + refused);
        return MeasureStatus::NotStarted;
    }
    // Program units are set only for a known current unit; otherwise parseCurrentProgram gets the
    // ProgramUnits defaults.
    const int currentRow = rowOf(mobrix::CurrentUnitNames, setup.fields.currentUnit);
    ProgramUnits units;
    if (currentRow >= 0) {
        units.currentFactor = mobrix::CurrentUnitFactors[std::size_t(currentRow)];
        units.currentUnit = setup.fields.currentUnit;
    }
    // The current's number times its row's factor. An unknown unit gives a factor of 0.0, so the
    // current becomes 0.
    const double constantCurrent = numtext::numberValue(setup.fields.current) *
        mobrix::factorAt(mobrix::CurrentUnitFactors, currentRow, 0.0);
    if (const QString refused = currentRangeError(constantCurrent); !refused.isEmpty()) {
        say(QStringLiteral("--current: ") + refused);
        return MeasureStatus::NotStarted;
    }
    // Program limits are read in the potential axis's unit when that factor is positive.
    if (axes.potFactor > 0) {
        units.potentialFactor = axes.potFactor;
        units.potentialUnit = setup.fields.potUnit;
    }
    ParsedProgram parsed;
    // A program runs only when the current field is empty and the program has commands.
    const bool programmed = setup.fields.current.isEmpty() && programHasCommands(setup.program);
    if (programmed) {
        parsed = parseCurrentProgram(setup.program, units);
        if (!parsed.ok()) {
            say(setup.programOption + QStringLiteral(": The current program cannot run.\n\n") + parsed.error);
            return MeasureStatus::NotStarted;
        }
        // The time axis of a program of its own is the program's length.
        if (!setup.timeGiven && !setup.fromGiven) {
            double total = 0;
            // Sums the steps' durations and divides by the time unit's factor, which is 1.0 for an
            // unknown unit. With durations of 30 and 90 and a factor of 60, total is 120 and
            // timeMax becomes "2".
            for (const ProgramStep& step : parsed.steps)
                total += step.duration;
            const double factor = mobrix::factorAt(mobrix::TimeUnitFactors,
                                                   rowOf(mobrix::TimeUnitNames, setup.fields.timeUnit), 1.0);
            setup.fields.timeMin = QStringLiteral("0");
            // Twelve significant digits keep the length without binary noise in the text.
            setup.fields.timeMax = QString::number(total / factor, 'g', 12);
            axes = axesFor(setup.fields);
        }
    }
    // The period is set before readyError and start, which check the planned point count against
    // it.
    engine.document().setPeriod(
        periodSeconds(setup.fields.period, rowOf(mobrix::PeriodUnitNames, setup.fields.periodUnit)));
    if (const QString notReady = engine.readyError(); !notReady.isEmpty()) {
        say(QStringLiteral("--port=%1: %2").arg(portChoice, notReady));
        return MeasureStatus::NotStarted;
    }
    // The constant current and the parsed steps both go in; an empty current gives a current of 0
    // and the steps drive the run.
    RunRequest request;
    request.current = constantCurrent;
    request.program = parsed.steps;
    request.potentialSpan = axes.potentialSpan;
    request.workingModeRow = stored.workingMode;
    request.timeMax = axes.timeMax;
    // A program ends by itself, or at --time when that comes first.
    request.stopIfMaxTime = setup.timeGiven || !programmed;
    if (const QString refused = engine.start(request); !refused.isEmpty()) {
        // A refusal that equals the planned-count error for this time axis and period is blamed on
        // --time; any other refusal is blamed on --period.
        const bool count = refused ==
            RunController::plannedCountError(plannedPointCount(request.timeMax, engine.document().period()));
        say((count ? QStringLiteral("--time: ") : QStringLiteral("--period: ")) + refused);
        return MeasureStatus::NotStarted;
    }
    // The loop takes over the signal handler, which it drops after the event loop ends.
    MeasureLoop loop(engine, setup, axes, units, header, std::move(termination));
    const MeasureStatus status = loop.run();
    // The instrument is off; the journal's last work is waited for, but a
    // disk that does not answer does not keep the command from ending.
    if (!engine.waitForJournal(std::chrono::seconds(10)))
        say(QStringLiteral("The run journal %1 is still being written to a disk that does not answer; the "
                           "command ends without waiting longer. The journal holds what the disk took.")
                .arg(journalPath));
    // Whatever the engine still has to say about the journal is told before the status is
    // returned.
    if (const QString journal = engine.takeJournalNotice(); !journal.isEmpty())
        say(journal);
    return status;
}
