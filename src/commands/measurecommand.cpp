/*
 * Runs one measurement with no window. runMeasureCommand parses the options and checks their shape
 * and units, then opens the port. It merges the default fields, a --from file and the options into
 * header fields, checks the output folder and takes the settings-folder lock. measure() reads the
 * stored settings, refuses to replace an unsaved journal, applies the window's field checks and
 * starts the engine. MeasureLoop then polls the engine every DeliveryMs inside the Qt event loop,
 * streams each new point as CSV through LineStream, redraws a progress line on a terminal, and at
 * the run's end saves the file and leaves the loop with a status. Every message goes to stderr
 * through say().
 */
#include "commands/measurecommand.h"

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
#include "data/runjournal.h"
#include "data/regularfile.h"
#include "data/settingskeys.h"
#include "data/textcodec.h"
#include "engine/runengine.h"
#include "engine/runfields.h"
#include "engine/settingssources.h"
#include "commands/settingsfolderlock.h"
#include "core/axisscaling.h"
#include "instrument/instrument.h"
#include "commands/linestream.h"
#include "commands/portchoice.h"
#include "commands/settingsfolder.h"
#include "commands/terminationsignals.h"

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

// Flushes at once, so each message is on stderr before any later redraw of the progress line.
void say(const QString& text)
{
    const QByteArray line = "stepvane measure: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Builds the unit list for error messages: {"ms", "s"} gives "ms, s".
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
    QString number;
    QString unit; // the row's text
    int row = -1;
};

// The unit is the longest name of `names` that ends the text ("µA" and "μA"
// are "uA"); nothing when none does.
std::optional<UnitValue> splitUnit(QString text, std::span<const char* const> names)
{
    text = text.trimmed();
    // The micro sign and the Greek mu both become 'u', so "100 µA" and "100 μA" match the name
    // "uA".
    text.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
    int best = -1;
    qsizetype length = 0;
    // The longest matching name wins. With names such as "s" and "ms", "100 ms" ends with both;
    // "ms" is longer, so it is chosen and the number text is "100".
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QLatin1String name(names[i]);
        if (text.endsWith(name) && name.size() > length) {
            best = int(i);
            length = name.size();
        }
    }
    // No name ends the text. The caller reports this with the list of accepted units.
    if (best < 0)
        return std::nullopt;
    // The number part is not checked here: "abc nA" still splits into "abc" and "nA". The callers
    // check it with isNumber or isPositive. `row` is the index into `names`.
    return UnitValue{text.left(text.size() - length).trimmed(), QLatin1String(names[std::size_t(best)]),
                     best};
}

bool isNumber(const QString& text) { return numtext::parseNumber(text).ok(); }
// Zero and negative values fail. It is used for the period and the time, where a zero value cannot
// make a run.
bool isPositive(const QString& text)
{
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
    // The prefix of errors from the program check: "--from" when the program came from the --from
    // file, "--program" when it was given directly.
    QString programOption; // the option the program came from
    // Set by --time. It decides whether a program stops at the end of the time axis, and whether
    // the axis is taken from the program's length instead.
    bool timeGiven = false;
    bool fromGiven = false;
    QString output;
    QString settingsFolder;
    // No run journal and no lock: the engine's journal is off and no SettingsFolderLock is made.
    bool readOnly = false;
};

// The lines of a text file as the program memo would hold them.
std::optional<QStringList> readLines(const QString& path, QString* error)
{
    QFile file;
    if (!openRegularFile(path, file, error))
        return std::nullopt;
    // textcodec::decode turns the raw bytes into text before the split, so the lines match what
    // the program memo would hold.
    QString text = textcodec::decode(file.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // Splits on CRLF, CR or LF, so files from any platform give the same lines.
    QStringList lines = text.split(lineEnd);
    // A final line end leaves one empty last element, which is removed. "a\nb\n" gives two lines,
    // and an empty file gives no lines at all.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

AxisInput axisInput(const PemHeaderTexts& f)
{
    AxisInput in;
    in.timeMinText = f.timeMin;
    in.timeMaxText = f.timeMax;
    // unitRow finds the unit text's row in the names list; the axes work with that row, not with
    // the text.
    in.timeUnitRow = mobrix::unitRow(mobrix::TimeUnitNames, f.timeUnit);
    in.potMinText = f.potMin;
    in.potMaxText = f.potMax;
    in.potUnitRow = mobrix::unitRow(mobrix::PotentialUnitNames, f.potUnit);
    // No plot: any size gives the same ends, factors and decimals.
    in.width = 1000;
    in.height = 1000;
    return in;
}

// The axes as the window computes them from its fields, starting, as the
// window does, from the axes of the default fields.
AxisState axesFor(const PemHeaderTexts& fields)
{
    // computeAxes works from a previous state. The axes of the default fields are therefore built
    // first and used as the starting state for the given fields.
    const AxisState start = computeAxes(AxisState(), axisInput(defaultHeaderTexts())).state;
    return computeAxes(start, axisInput(fields)).state;
}

// A number of the stream: ten significant digits, far beyond what the
// converter resolves, without the noise of binary fractions ("2.8", not
// "2.8000000000000003").
void appendNumber(QByteArray& out, double value)
{
    char buffer[40];
    // Precision 10 in general format, for example 0.1 + 0.2 gives "0.3". Forty bytes hold the
    // sign, ten digits, the point and an exponent, so the result is not checked for overflow.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    out.append(buffer, r.ptr - buffer);
}

// The run from its start to its saved file, in the event loop.
class MeasureLoop {
public:
    // The LineStream's writer thread starts on standard output here. terminal_ is true only when
    // stderr is a tty, and only then is a progress line drawn. setup_ is held by reference and
    // must outlive the loop.
    MeasureLoop(RunEngine& engine, const MeasureSetup& setup, const AxisState& axes,
                const ProgramUnits& units, std::function<PemWriteInput()> header,
                std::unique_ptr<TerminationSignals> termination)
        : engine_(engine), setup_(setup), axes_(axes), units_(units), header_(std::move(header)),
          termination_(std::move(termination)), stream_(STDOUT_FILENO, StreamLimit),
          terminal_(::isatty(STDERR_FILENO) == 1)
    {}

    MeasureStatus run()
    {
        // The CSV header is written with a line count of 0, so if it is ever dropped it adds
        // nothing to the dropped-lines count.
        stream_.write(QByteArrayLiteral("time_s,current_A,potential_V\n"), 0);
        QTimer timer;
        timer.setInterval(DeliveryMs);
        // The lambda captures the timer by reference; this holds because the timer lives until
        // exec() returns.
        QObject::connect(&timer, &QTimer::timeout, [this, &timer] {
            if (handle(engine_.deliver()))
                timer.stop();
        });
        // Stop: the instrument off, the points so far saved.
        QObject::connect(termination_.get(), &TerminationSignals::received, [this, &timer] {
            // Only a running engine is stopped, so a signal after the end does nothing. stop()'s
            // delivery goes through handle() like a timer tick: its points are streamed and the
            // end is saved.
            if (engine_.running() && handle(engine_.stop()))
                timer.stop();
        });
        progressClock_.start();
        timer.start();
        // Returns once handle() calls QCoreApplication::exit after the end has been saved.
        QCoreApplication::exec();
        // The file is written: a reader that never reads on can only hold up
        // the end now, and a second Ctrl+C ends the program as usual.
        termination_.reset();
        // Blocks until the writer has written what is queued, or has given up because the reader
        // is gone.
        stream_.finish();
        // Called again after finish(), so drops or a closed reader during the last writes are
        // still reported.
        reportStream();
        if (const qint64 dropped = stream_.droppedLines(); dropped > 0)
            say(QStringLiteral("%1 lines were dropped from standard output; %2 has every point.")
                    .arg(numtext::intText(dropped), setup_.output));
        return status_;
    }

private:
    // True once the run has ended (and its file has been written).
    bool handle(const RunDelivery& d)
    {
        // Each delivery names a range of the document's points: d.first up to d.first + d.count -
        // 1. Each point becomes one line of "time,current,potential".
        const std::span<const DataPoint> points = engine_.document().points().span();
        if (d.count > 0) {
            QByteArray text;
            // About 40 bytes per line, an estimate so that the text is not regrown line after
            // line.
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
            // Passes d.count so that, when the queue is full, every point of this delivery is
            // counted as dropped.
            stream_.write(std::move(text), d.count);
            progress_ = d.progress;
        }
        reportStream();
        if (!d.journalError.isEmpty())
            say(d.journalError);
        if (!d.ended) {
            // Limits redraws to one per ProgressMs: a tick at 260 ms sets the next redraw to 510
            // ms, and the ticks in between do not draw.
            if (terminal_ && progressClock_.elapsed() >= nextProgress_) {
                nextProgress_ = progressClock_.elapsed() + ProgressMs;
                showProgress();
            }
            return false;
        }
        // finish() saves the file and sets status_, which then becomes the event loop's exit code.
        finish(d.end);
        QCoreApplication::exit(int(status_));
        return true;
    }

    void showProgress()
    {
        const std::span<const DataPoint> points = engine_.document().points().span();
        QString line;
        if (!points.empty()) {
            const DataPoint& last = points.back();
            // The last point's time and potential are divided by the axis factors and shown with
            // the axis decimals, in the units of the fields, as the window's axes show them.
            line = numtext::fixedText(last.time / axes_.timeFactor, axes_.timeDecimals) + QLatin1Char(' ') +
                setup_.fields.timeUnit + QStringLiteral("   ") + numtext::intText(qint64(points.size())) +
                QStringLiteral(" points   ") +
                numtext::fixedText(last.potential / axes_.potFactor, axes_.potDecimals) + QLatin1Char(' ') +
                setup_.fields.potUnit;
            // An empty text, as for a constant-current run, adds nothing to the line.
            const QString step =
                RunController::programStatus(engine_.programSteps(), progress_, last.time, units_);
            if (!step.isEmpty())
                line += QStringLiteral("   ") + step;
        } else {
            line = QStringLiteral("waiting for the first point");
        }
        // "\r" returns to the start of the line and "\x1b[K" erases what is left, so a shorter
        // line leaves no tail of the longer one before it.
        const QByteArray text = "\r" + line.toUtf8() + "\x1b[K";
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        std::fflush(stderr);
        progressShown_ = true;
    }

    void reportStream()
    {
        // Each of the two stream messages is said only once per run, guarded by dropSaid_ and
        // closedSaid_.
        if (!dropSaid_ && stream_.droppedLines() > 0) {
            dropSaid_ = true;
            // The progress line is ended first, so the message starts on a line of its own.
            endProgressLine();
            say(QStringLiteral("standard output is read too slowly: lines of the stream are being dropped "
                               "(the file keeps every point)."));
        }
        if (!closedSaid_) {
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
        // Writes a newline only when a progress line is on screen, and then marks it as gone.
        if (progressShown_)
            std::fputc('\n', stderr);
        progressShown_ = false;
    }

    void finish(const RunEnd& end)
    {
        // A last redraw on a terminal shows the final point before the line is ended.
        if (terminal_)
            showProgress();
        endProgressLine();
        // Only Continue, PlannedEnd and ProgramEnd count as normal ends. Any other reason gives
        // InstrumentFault (exit 3), and the points measured before it are still saved.
        const bool fault = end.reason != TickEnd::Continue && end.reason != TickEnd::PlannedEnd &&
            end.reason != TickEnd::ProgramEnd;
        status_ = fault ? MeasureStatus::InstrumentFault : MeasureStatus::Finished;
        if (!end.message.isEmpty())
            say(end.message);
        if (const QString missed =
                RunController::missedPeriodsMessage(end.missedPeriods, engine_.document().period());
            !missed.isEmpty())
            say(missed);
        // save() can still turn the status into NotSaved.
        save();
        // closing() runs after the save, so the journal's last work follows the outcome of the
        // save.
        if (const QString journal = engine_.closing(); !journal.isEmpty())
            say(journal);
    }

    void save()
    {
        // The header is rebuilt from the lambda, which sees the current fields and axes, including
        // a time axis taken from a program's length.
        PemWriteInput in = header_();
        in.curve.points = engine_.document().points().span();
        in.applied = engine_.document().applied();
        QString error;
        bool written = false;
        // A failed allocation while writing becomes a NotSaved message instead of ending the
        // command.
        try {
            written = writePemFile(setup_.output, in, &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("there is not enough memory to write the file");
        }
        if (written) {
            if (const QString journal = engine_.pointsSaved(); !journal.isEmpty())
                say(journal);
            return;
        }
        status_ = MeasureStatus::NotSaved;
        const QString points = numtext::intText(qint64(in.curve.points.size()));
        QString kept;
        // The journal is named only when it is enabled and its file exists; only then can the next
        // start offer the points back.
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
        // One message gives the target, the reason, and where the points went, if anywhere.
        say(QStringLiteral("--output: %1 could not be saved: %2. %3").arg(setup_.output, error, kept));
    }

    RunEngine& engine_;
    const MeasureSetup& setup_;
    AxisState axes_;
    ProgramUnits units_;
    std::function<PemWriteInput()> header_;
    // Reset after the event loop, so from then on the signals' default handling applies again.
    std::unique_ptr<TerminationSignals> termination_;
    LineStream stream_;
    bool terminal_;
    QElapsedTimer progressClock_;
    // In milliseconds on progressClock_: the earliest time of the next redraw.
    qint64 nextProgress_ = 0;
    bool progressShown_ = false;
    // The last program progress the engine delivered, updated only by deliveries that carried
    // points.
    ProgramProgress progress_;
    bool dropSaid_ = false;
    bool closedSaid_ = false;
    MeasureStatus status_ = MeasureStatus::Finished;
};

const char* const Synopsis =
    "Usage: stepvane measure [--simulate | --port=SPEC] (--current=\"100 nA\" | --program=FILE)\n"
    "                        [--period=\"100 ms\"] [--time=\"60 s\"] [--potential=\"-200..1500 mV\"]\n"
    "                        [--damping=\"0 %\"] [--description=TEXT] [--from=FILE.pem]\n"
    "                        [--settings=FOLDER] [--read-only-settings] --output=FILE.pem\n";

// Prints the message and then the full synopsis and option help to stderr. It gives
// MeasureStatus::Usage, which the help text gives as exit status 2.
MeasureStatus usage(const QString& message, const QCommandLineParser& parser)
{
    say(message);
    QString help = parser.helpText();
    // Drops the first line of Qt's help, its own usage line, which Synopsis replaces.
    help = help.mid(help.indexOf(QLatin1Char('\n')) + 1); // Qt's own usage line
    std::fprintf(stderr, "\n%s%s", Synopsis, help.toUtf8().constData());
    return MeasureStatus::Usage;
}

// The command's options, and the parser that reads them.
struct MeasureOptions {
    // The constructor body runs after every member, including the options declared after parser,
    // has been built, so all of them can be registered here.
    MeasureOptions()
    {
        parser.setApplicationDescription(
            QStringLiteral("One measurement without a window. Values carry their unit as the window's\n"
                           "fields do. Each stored point goes to standard output as CSV\n"
                           "(time_s,current_A,potential_V); on a terminal a line on standard error\n"
                           "follows the run. SIGINT and SIGTERM stop the run as Stop does and save the\n"
                           "points measured.\n\n"
                           "Exit status: 0 finished or stopped, 1 the run could not start, 2 usage,\n"
                           "3 an instrument fault (the points before it saved), 4 the file could not\n"
                           "be saved (the run journal keeps the points, its path is named)."));
        // The parser's own help option replaces the placeholder declared below, so isSet(help)
        // checks the one the parser knows.
        help = parser.addHelpOption();
        // The options are listed in --help in this order of registration.
        for (const QCommandLineOption* option :
             {&simulate, &port, &current, &program, &period, &time, &potential, &damping, &description, &from,
              &output, &settings, &readOnly})
            parser.addOption(*option);
    }
    bool isSet(const QCommandLineOption& option) const { return parser.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser.value(option); }

    QCommandLineParser parser;
    QCommandLineOption help{QStringLiteral("help")}; // the parser's own, set above
    const QCommandLineOption simulate = simulateOption();
    const QCommandLineOption port = portOption();
    const QCommandLineOption current{
        QStringLiteral("current"),
        QStringLiteral(
            "The constant current with its unit: pA, nA, uA (or µA), mA, A. For example \"100 nA\"."),
        QStringLiteral("value")};
    const QCommandLineOption program{
        QStringLiteral("program"),
        QStringLiteral(
            "A current program (the window's program language) to run instead of a constant "
            "current. Numbers without a unit are in nA (or the unit of --from's current), limits in "
            "the unit of --potential."),
        QStringLiteral("file")};
    const QCommandLineOption period{QStringLiteral("period"),
                                    QStringLiteral("The measurement period: ms or s (default \"100 ms\")."),
                                    QStringLiteral("value")};
    const QCommandLineOption time{
        QStringLiteral("time"),
        QStringLiteral("The run's length, ms, s, min or h: it ends a constant-current "
                       "run (default: the time axis, \"100 s\"), and a program if it "
                       "comes first. Also the file's time axis."),
        QStringLiteral("value")};
    const QCommandLineOption potential{
        QStringLiteral("potential"),
        QStringLiteral("The potential axis, MIN..MAX in mV or V (default \"0..200 mV\"): it chooses the "
                       "converter's range and the unit of a program's limits and of the file."),
        QStringLiteral("range")};
    const QCommandLineOption damping{QStringLiteral("damping"),
                                     QStringLiteral("The display damping kept in the file: %, ms or s."),
                                     QStringLiteral("value")};
    const QCommandLineOption description{
        QStringLiteral("description"), QStringLiteral("The description kept in the file (\\n breaks lines)."),
        QStringLiteral("text")};
    const QCommandLineOption from{QStringLiteral("from"),
                                  QStringLiteral("Take every setting (axes, period, damping, current, "
                                                 "description, program) from a measurement file; the options "
                                                 "given beside it win."),
                                  QStringLiteral("file")};
    const QCommandLineOption output{
        QStringLiteral("output"),
        QStringLiteral("The file the measurement is saved to (replaced atomically)."),
        QStringLiteral("file")};
    const QCommandLineOption settings{
        QStringLiteral("settings"),
        QStringLiteral("The settings folder (calibration, hardware selection, "
                       "working mode, run journal, lock) instead of the program's."),
        QStringLiteral("folder")};
    const QCommandLineOption readOnly{QStringLiteral("read-only-settings"),
                                      QStringLiteral("Read the settings but keep no run journal and take no "
                                                     "lock, beside a program that holds the folder.")};
};

// The checks of the command line that need no file: what is needed and
// what excludes what. "" when it is whole.
QString shapeProblem(const MeasureOptions& o)
{
    // Positional arguments are refused, since every input is an option.
    if (!o.parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument \"%1\".").arg(o.parser.positionalArguments().front());
    if (!o.isSet(o.output) || o.value(o.output).isEmpty())
        return QStringLiteral("--output=FILE.pem is needed: the file the measurement is saved to.");
    if (o.isSet(o.current) && o.isSet(o.program))
        return QStringLiteral("--current and --program exclude each other: a run follows a constant "
                              "current or a program.");
    // --from alone is enough, since the file carries a current or a program.
    if (!o.isSet(o.current) && !o.isSet(o.program) && !o.isSet(o.from))
        return QStringLiteral("give the current (--current=\"100 nA\"), a program (--program=FILE) or a "
                              "measurement to repeat (--from=FILE.pem).");
    if (o.isSet(o.simulate) && o.isSet(o.port))
        return QStringLiteral("--simulate and --port exclude each other.");
    return {};
}

// The values of the options, each with its unit.
struct OptionValues {
    std::optional<UnitValue> current, period, time, potential, damping;
    QString potMin, potMax; // the two ends of --potential
};

// Reads the values; "" when each one is a number (or range) with its unit.
QString readValues(const MeasureOptions& o, OptionValues& v)
{
    QString problem;
    // Every valued option is read before returning. A later missing unit overwrites an earlier
    // message, so the last bad option is the one named.
    const auto valued = [&](const QCommandLineOption& option,
                            std::span<const char* const> names) -> std::optional<UnitValue> {
        if (!o.isSet(option))
            return std::nullopt;
        std::optional<UnitValue> value = splitUnit(o.value(option), names);
        if (!value)
            problem = QStringLiteral("--%1: \"%2\" needs one of the units %3.")
                          .arg(option.names().front(), o.value(option), unitList(names));
        return value;
    };
    v.current = valued(o.current, mobrix::CurrentUnitNames);
    v.period = valued(o.period, mobrix::PeriodUnitNames);
    v.time = valued(o.time, mobrix::TimeUnitNames);
    v.potential = valued(o.potential, mobrix::PotentialUnitNames);
    v.damping = valued(o.damping, mobrix::DampingUnitNames);
    if (!problem.isEmpty())
        return problem;
    if (v.period && !isPositive(v.period->number))
        return QStringLiteral("--period: \"%1\" is not a positive number.").arg(v.period->number);
    if (v.time && !isPositive(v.time->number))
        return QStringLiteral("--time: \"%1\" is not a positive number.").arg(v.time->number);
    // Damping only needs to be a number; unlike the period and the time, zero is accepted.
    if (v.damping && !isNumber(v.damping->number))
        return QStringLiteral("--damping: \"%1\" is not a number.").arg(v.damping->number);
    if (v.potential) {
        // For "-200..1500", dots is 4, so the ends are "-200" and "1500". Without "..", dots is -1
        // and the check below refuses the text. "1..2..3" gives the end "2..3", which is not a
        // number. Equal ends such as "5..5" are refused as well.
        const qsizetype dots = v.potential->number.indexOf(QStringLiteral(".."));
        v.potMin = v.potential->number.left(dots).trimmed();
        v.potMax = v.potential->number.mid(dots + 2).trimmed();
        if (dots < 0 || !isNumber(v.potMin) || !isNumber(v.potMax) ||
            numtext::numberValue(v.potMin) == numtext::numberValue(v.potMax))
            return QStringLiteral("--potential: \"%1\" is not a range MIN..MAX of two different numbers, "
                                  "as \"-200..1500 mV\".")
                .arg(o.value(o.potential));
    }
    return {};
}

// The fields of the run: the program's defaults, then the file to repeat,
// then the options. False (said) when a file named cannot be read.
bool readFields(const MeasureOptions& o, const OptionValues& v, MeasureSetup& setup)
{
    // Each later source overwrites the earlier one: the defaults, then the --from file, then
    // --program, then the valued options.
    setup.fields = defaultHeaderTexts();
    setup.programOption = QStringLiteral("--program");
    if (o.isSet(o.from)) {
        PemMeasurement file;
        QString error;
        if (!readPemMeasurement(o.value(o.from), file, &error)) {
            say(QStringLiteral("--from: %1: %2.").arg(o.value(o.from), error));
            return false;
        }
        // Every header field of the file is taken, so options not given keep the file's values.
        setup.fields = file.fields;
        setup.description = file.description;
        setup.program = file.program;
        setup.fromGiven = true;
        setup.programOption = QStringLiteral("--from");
    }
    if (o.isSet(o.program)) {
        QString error;
        const std::optional<QStringList> lines = readLines(o.value(o.program), &error);
        if (!lines) {
            say(QStringLiteral("--program: %1: %2.").arg(o.value(o.program), error));
            return false;
        }
        if (!programHasCommands(*lines)) {
            say(QStringLiteral("--program: %1 holds no command of the current program.")
                    .arg(o.value(o.program)));
            return false;
        }
        // A --program file replaces any program from --from.
        setup.program = *lines;
        setup.fields.current.clear(); // an empty current field runs the program
        setup.programOption = QStringLiteral("--program");
    }
    PemHeaderTexts& f = setup.fields;
    if (v.current) {
        // With --from and --current, this current replaces the file's. If the file held a program,
        // the current is no longer empty, so the run uses a constant current.
        f.current = v.current->number;
        f.currentUnit = v.current->unit;
    }
    if (v.period) {
        f.period = v.period->number;
        f.periodUnit = v.period->unit;
    }
    if (v.time) {
        // --time fixes the time axis at 0 to the given length, in the given unit.
        f.timeMin = QStringLiteral("0");
        f.timeMax = v.time->number;
        f.timeUnit = v.time->unit;
        setup.timeGiven = true;
    }
    if (v.potential) {
        f.potMin = v.potMin;
        f.potMax = v.potMax;
        f.potUnit = v.potential->unit;
    }
    if (v.damping) {
        f.damping = v.damping->number;
        f.dampingUnit = v.damping->unit;
    }
    if (o.isSet(o.description))
        setup.description = o.value(o.description).split(QLatin1Char('\n'));
    return true;
}

// The file's folder is checked now, not after a long run.
bool checkOutput(MeasureSetup& setup, const QString& given)
{
    // Made absolute now, so the messages and the final save all use the same path, whatever the
    // working folder is later.
    setup.output = QFileInfo(given).absoluteFilePath();
    const QFileInfo file(setup.output);
    const QFileInfo folder(file.absolutePath());
    // Accepted only when the path is not a folder and its folder exists and is writable. An
    // existing file is replaced later.
    if (!file.isDir() && folder.isDir() && folder.isWritable())
        return true;
    // The nested choice names the first failing condition, in the order of the test above.
    say(QStringLiteral("--output: %1 cannot be written: %2.")
            .arg(setup.output,
                 file.isDir() ? QStringLiteral("it is a folder")
                     : !folder.isDir()
                     ? QStringLiteral("the folder %1 does not exist").arg(folder.filePath())
                     : QStringLiteral("the folder %1 is not writable").arg(folder.filePath())));
    return false;
}

// The settings folder, held as the window holds it: false (said) when
// another program holds it or its lock cannot be told.
bool holdSettingsFolder(const MeasureOptions& o, const QString& programFolder, MeasureSetup& setup,
                        std::unique_ptr<SettingsFolderLock>& lock)
{
    if (o.isSet(o.settings)) {
        setup.settingsFolder = QDir(o.value(o.settings)).absolutePath();
        // mkpath also makes missing parent folders, and succeeds when the folder already exists.
        if (!QDir().mkpath(setup.settingsFolder)) {
            say(QStringLiteral("--settings: the folder %1 cannot be made.").arg(setup.settingsFolder));
            return false;
        }
    } else {
        setup.settingsFolder = settingsFolderFor(programFolder);
    }
    setup.readOnly = o.isSet(o.readOnly);
    // Read-only runs take no lock, so `lock` stays null.
    if (setup.readOnly)
        return true;
    // The lock lives in the caller's pointer, so it is held through the whole run and released
    // only when runMeasureCommand returns.
    lock = std::make_unique<SettingsFolderLock>(setup.settingsFolder);
    if (lock->state() == SettingsFolderLock::State::HeldByOther) {
        say(QStringLiteral("Stepvane is already running (%1) with the settings folder %2. Two copies on one "
                           "folder would overwrite each other's run journal. --read-only-settings runs "
                           "without journal and lock.")
                .arg(lock->holder(), QDir::toNativeSeparators(setup.settingsFolder)));
        return false;
    }
    // A lock whose holder cannot be checked: no one is there to take it
    // over, so it is said what it is and how to get out.
    if (lock->state() == SettingsFolderLock::State::Unverified) {
        const QString host = lock->otherHost();
        say(QStringLiteral("The settings folder %1 is locked by the file %2, which says %3; whether a copy "
                           "of Stepvane still uses the folder cannot be told. Removing the file is safe "
                           "when no copy runs with this folder on %4. --read-only-settings runs without "
                           "journal and lock.")
                .arg(QDir::toNativeSeparators(setup.settingsFolder),
                     QDir::toNativeSeparators(lock->filePath()), lock->contents(),
                     host.isEmpty() ? QStringLiteral("this computer") : QStringLiteral("host %1").arg(host)));
        return false;
    }
    return true;
}

// The run: started with the window's checks, followed to its end, saved.
MeasureStatus measure(MeasureSetup& setup, PortIo& ports)
{
    // Setup, hardware selection and calibration are read from the ini file of the chosen settings
    // folder before the engine exists.
    const IniFile ini(setup.settingsFolder + QLatin1Char('/') + settingskeys::FileName);
    const SetupSettings stored = SetupSettings::read(ini);
    const StoredHardwareSelection selection = storedSelection(HardwareSettings::read(ini));
    const StoredCalibration calibration = storedCalibration(CalibrationSettings::read(ini));

    // From here on SIGINT and SIGTERM stop the run, once the loop runs.
    auto termination = std::make_unique<TerminationSignals>();
    // With SIGPIPE ignored, a closed standard output shows up as EPIPE in LineStream's write
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN); // a reader gone is an error of a write, not the end

    SteadyClock clock;
    const QString journalPath = runJournalPath(setup.settingsFolder);
    // The journal is enabled only when the settings folder is not read-only.
    RunEngine engine(ports, clock, journalPath, !setup.readOnly);
    engine.setInstrumentSources(selection, calibration);
    AxisState axes = axesFor(setup.fields);
    // Captures setup and axes by reference, so later changes, such as a time axis taken from the
    // program's length, reach both the engine's header and the saved file.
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
        const RecoveryOffer offer = engine.recoveryOffer(pemFileBytes(header()));
        if (offer.kind == RecoveryOffer::Kind::Notice)
            say(offer.text);
        // A Question means the journal holds points that were not saved. The command refuses to
        // start rather than replace them.
        if (offer.kind == RecoveryOffer::Kind::Question) {
            say(QStringLiteral("The run journal %1 holds a measurement that was not saved (%2 points). Start "
                               "Stepvane to recover or discard it; a run here would replace it. "
                               "--read-only-settings runs without the journal.")
                    .arg(journalPath, numtext::intText(offer.found.file.dataLineCount)));
            return MeasureStatus::NotStarted;
        }
    }

    // The window's checks, in the window's order.
    RunFields fields;
    fields.current = setup.fields.current;
    fields.currentUnitRow = mobrix::unitRow(mobrix::CurrentUnitNames, setup.fields.currentUnit);
    fields.program = setup.program;
    fields.axes = axes;
    fields.potentialUnit = setup.fields.potUnit;
    fields.workingModeRow = stored.workingMode;
    // A run is programmed only when the current field is empty and the program has commands;
    // otherwise it uses the constant current.
    const bool programmed = setup.fields.current.isEmpty() && programHasCommands(setup.program);
    // A program ends by itself, or at --time when that comes first.
    fields.stopIfMaxTime = setup.timeGiven || !programmed;
    RunFieldsCheck check = checkRunFields(fields);
    if (!check.ok()) {
        // The error is given under the option the user can change: --current, or the option the
        // program came from.
        say((check.field == RunFieldsCheck::Field::Current ? QStringLiteral("--current: ")
                                                           : setup.programOption + QStringLiteral(": ")) +
            check.error);
        return MeasureStatus::NotStarted;
    }
    // The time axis of a program of its own is the program's length.
    if (programmed && !setup.timeGiven && !setup.fromGiven) {
        double total = 0;
        for (const ProgramStep& step : check.request.program)
            total += step.duration;
        // For example, steps of 30 s and 90 s with a unit whose factor is 60 give a total of 120
        // and an axis end of "2".
        const double factor = mobrix::factorAt(
            mobrix::TimeUnitFactors, mobrix::unitRow(mobrix::TimeUnitNames, setup.fields.timeUnit), 1.0);
        setup.fields.timeMin = QStringLiteral("0");
        setup.fields.timeMax = QString::number(total / factor, 'g', 12);
        axes = axesFor(setup.fields);
        // The request was built with the old axes, so its end of time follows the new axis.
        check.request.timeMax = axes.timeMax;
    }
    // The period is set before readyError() and start(), which check the planned point count
    // against it.
    engine.document().setPeriod(periodSeconds(
        setup.fields.period, mobrix::unitRow(mobrix::PeriodUnitNames, setup.fields.periodUnit)));
    if (const QString notReady = engine.readyError(); !notReady.isEmpty()) {
        say(QStringLiteral("--port=%1: %2").arg(setup.port, notReady));
        return MeasureStatus::NotStarted;
    }
    if (const QString refused = engine.start(check.request); !refused.isEmpty()) {
        // When the refusal is the text of a too-large planned point count, --time is named; any
        // other refusal names --period.
        const bool count = refused ==
            RunController::plannedCountError(
                               plannedPointCount(check.request.timeMax, engine.document().period()));
        say((count ? QStringLiteral("--time: ") : QStringLiteral("--period: ")) + refused);
        return MeasureStatus::NotStarted;
    }
    // The termination signals move into the loop, which connects them to Stop once the event loop
    // runs.
    MeasureLoop loop(engine, setup, axes, check.units, header, std::move(termination));
    const MeasureStatus status = loop.run();
    // The instrument is off; the journal's last work is waited for, but a
    // disk that does not answer does not keep the command from ending.
    if (!engine.waitForJournal(std::chrono::seconds(10)))
        say(QStringLiteral("The run journal %1 is still being written to a disk that does not answer; the "
                           "command ends without waiting longer. The journal holds what the disk took.")
                .arg(journalPath));
    if (const QString journal = engine.takeJournalNotice(); !journal.isEmpty())
        say(journal);
    return status;
}

} // namespace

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

MeasureStatus runMeasureCommand(const QStringList& arguments, const QString& programFolder)
{
    MeasureOptions o;
    // QCommandLineParser treats the first element as the program's name, so "stepvane" is put in
    // front of the arguments.
    if (!o.parser.parse(QStringList{QStringLiteral("stepvane")} + arguments))
        return usage(o.parser.errorText(), o.parser);
    // Help goes to stdout and counts as finished, unlike usage errors, which go to stderr.
    if (o.isSet(o.help)) {
        QString text = o.parser.helpText();
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        std::printf("%s%s", Synopsis, text.toUtf8().constData());
        return MeasureStatus::Finished;
    }
    if (const QString problem = shapeProblem(o); !problem.isEmpty())
        return usage(problem, o.parser);
    OptionValues values;
    if (const QString problem = readValues(o, values); !problem.isEmpty())
        return usage(problem, o.parser);
    MeasureSetup setup;
    setup.port = portChoiceOf(o.isSet(o.simulate), o.value(o.port));
    QString portError;
    std::unique_ptr<PortIo> ports = makePortIo(setup.port, &portError);
    // A port that cannot be opened is reported as a usage error, with the help.
    if (!ports)
        return usage(QStringLiteral("--port: ") + portError + QLatin1Char('.'), o.parser);
    std::unique_ptr<SettingsFolderLock> lock;
    // The fields are read first, then the output folder is checked, then the lock is taken. Any
    // failure has already been said, and the command ends as NotStarted.
    if (!readFields(o, values, setup) || !checkOutput(setup, o.value(o.output)) ||
        !holdSettingsFolder(o, programFolder, setup, lock))
        return MeasureStatus::NotStarted;
    return measure(setup, *ports);
}
