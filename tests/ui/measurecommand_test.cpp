/*
 * Runs the built stepvane executable in its measure mode on the simulated instrument, as a child
 * process with no display. The checks cover its exit status, the stream on standard output (a CSV
 * header, then one time,current,potential line per point), its messages on standard error, the
 * saved .pem file, and the journal and lock in a settings folder. init gives each test function
 * and data row its own settings folder under the temporary directory, so no journal or lock
 * carries over between runs. Exit statuses checked are 0 for a finished or stopped run, 2 for a
 * refused command line, 1 for a refused run and 4 for a file that could not be saved.
 */
#include "testmain.h"

#include "data/pemfile.h"
#include "data/pemmeasurement.h"
#include "support/fulldisk.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <vector>

namespace {

// No display at all: measure needs none.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the platform variable removed and both display variables empty, the child has no
    // display to connect to. A run passes only if measure works without one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), QString());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    return env;
}

struct Run {
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors;
};

Run finished(QProcess& p)
{
    Run run;
    // A timeout after 60 s or a crash leaves exitCode at -1, which no test expects, so the
    // comparison that follows fails.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    // SkipEmptyParts drops the empty piece after the final newline.
    run.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

Run stepvane(const QStringList& arguments)
{
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(QStringLiteral(STEPVANE_PROGRAM), arguments);
    return finished(p);
}

struct Point {
    double time = 0, current = 0, potential = 0;
};

// The periods the run reported as passed without a reading (a busy machine
// can hold the acquisition up past a period's end): those have no point.
int missedPeriods(const Run& run)
{
    // Takes the count that standard error gives before "of the run's periods"; with no such
    // message it is 0.
    static const QRegularExpression said(QStringLiteral("(\\d+) of the run's periods"));
    const QRegularExpressionMatch m = said.match(run.errors);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The streamed points after the header line.
std::vector<Point> streamed(const QStringList& lines)
{
    std::vector<Point> points;
    // Starts at 1 to skip the header line. Lines that do not split into three fields are skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(','));
        if (f.size() == 3)
            points.push_back({f[0].toDouble(), f[1].toDouble(), f[2].toDouble()});
    }
    return points;
}

// The data lines of a saved file as its texts: time and potential in the
// file's units, with the decimals it carries.
QList<QStringList> dataLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QList<QStringList> lines;
    // Everything after the "%[Data]" marker line, split at CRLF, with tab-separated columns. A
    // file that cannot be opened gives no lines.
    for (const QString& line : text.section(QStringLiteral("%[Data]\r\n"), 1).split(QStringLiteral("\r\n"),
                                                                                   Qt::SkipEmptyParts))
        lines << line.split(QLatin1Char('\t'));
    return lines;
}

// Half a unit of the last decimal of `text`, times `factor`.
double rounding(const QString& text, double factor)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const qsizetype decimals = dot < 0 ? 0 : text.size() - dot - 1;
    // "20.0" has one decimal, so the tolerance is 0.05 times factor; with factor 1e-3 that is 5e-5
    // V. The factor of 1 + 1e-9 keeps a difference of exactly half a unit from failing on
    // floating-point error.
    return 0.5 * std::pow(10.0, -double(decimals)) * factor * (1 + 1e-9);
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failed open or a short write marks the test as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

} // namespace

// `stepvane measure`: the real program on the simulated instrument, without a display.
class MeasureCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set by init for each test function and data row.
    QString settings; // a settings folder of the tests' own: its journal and lock

    QStringList measure(const QStringList& more) const
    {
        // Every measure run uses the simulated instrument and the test's own settings folder,
        // ahead of the test's own arguments.
        return QStringList{QStringLiteral("measure"), QStringLiteral("--simulate"),
                           QStringLiteral("--settings=") + settings} +
            more;
    }
    QString journal() const { return settings + QStringLiteral("/stepvane-journal.pem"); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init()
    {
        // For example, function usageIsRefusedWithStatus2 with row "unknown option" gets the
        // folder usageIsRefusedWithStatus2unknown_option.
        settings = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(settings));
    }

    // 3 s at 100 nA, a point every 100 ms: about 30 points, each streamed
    // and saved with the same numbers (the file rounds them to its
    // decimals), no progress line when standard error is no terminal, and
    // the journal gone with the lock once the file is saved.
    void constantCurrentRunStreamsAndSavesEveryPoint()
    {
        const QString file = dir.filePath(QStringLiteral("run.pem"));
        const Run run = stepvane(measure({QStringLiteral("--current=100 nA"), QStringLiteral("--period=100 ms"),
                                          QStringLiteral("--time=3 s"), QStringLiteral("--potential=-200..1500 mV"),
                                          QStringLiteral("--output=") + file}));
        QCOMPARE(run.exitCode, 0);
        // A carriage return would be a progress line redrawn in place. Standard error here is a
        // pipe, not a terminal.
        QVERIFY2(!run.errors.contains(QLatin1Char('\r')), qPrintable(run.errors)); // no progress line
        QCOMPARE(run.lines.value(0), QStringLiteral("time_s,current_A,potential_V"));
        const std::vector<Point> points = streamed(run.lines);
        // Every line after the header must parse as a point.
        QCOMPARE(qsizetype(points.size()), run.lines.size() - 1);
        // 3 s at 100 ms gives 30 periods. The streamed points plus those the run reported missed
        // may differ from 30 by 1.
        QVERIFY2(std::abs(int(points.size()) + missedPeriods(run) - 30) <= 1,
                 qPrintable(QString::number(points.size())));

        PemMeasurement saved;
        QString error;
        QVERIFY2(readPemMeasurement(file, saved, &error), qPrintable(error));
        QCOMPARE(saved.fields.current, QStringLiteral("100"));
        QCOMPARE(saved.fields.timeMax, QStringLiteral("3"));
        // The fields keep the texts as given on the command line, without their units; the period
        // is in seconds.
        QCOMPARE(saved.period, 0.1);
        const QList<QStringList> texts = dataLines(file);
        QCOMPARE(saved.points.size(), points.size());
        QCOMPARE(texts.size(), qsizetype(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // 100 nA is 1e-7 A, streamed exactly.
            QCOMPARE(points[i].current, 1e-7);
            // The file's time text in seconds bounds how far the saved value may stray from the
            // streamed one.
            QVERIFY2(std::fabs(saved.points[i].time - points[i].time) <= rounding(texts[qsizetype(i)][0], 1.0),
                     qPrintable(QStringLiteral("point %1: time %2 in the file, %3 streamed")
                                    .arg(i).arg(texts[qsizetype(i)][0]).arg(points[i].time)));
            // The file holds the potential in mV and the stream in V, hence the factor 1e-3 on the
            // rounding.
            QVERIFY2(std::fabs(saved.points[i].potential - points[i].potential) <=
                         rounding(texts[qsizetype(i)][1], 1e-3),
                     qPrintable(QStringLiteral("point %1: potential %2 mV in the file, %3 V streamed")
                                    .arg(i).arg(texts[qsizetype(i)][1]).arg(points[i].potential)));
        }
        // The journal is removed once the file is saved.
        QVERIFY(!QFile::exists(journal()));
        QLockFile lock(settings + QStringLiteral("/stepvane.lock"));
        // tryLock(0) succeeds only if the child left the lock free.
        QVERIFY(lock.tryLock(0));
    }

    // A current reversal before the forward transition: the written file
    // gives the reverse transition (at the reverse current) through --analyze.
    void reversalGivesTheReverseTransitionThroughAnalyze()
    {
        const QString program = dir.filePath(QStringLiteral("reversal.txt"));
        // Two levels of 3 s each, at +300 and -300 nA.
        writeText(program, "; current reversal\nLevel 300, 3\nLevel -300, 3\n");
        const QString file = dir.filePath(QStringLiteral("reversal.pem"));
        const Run run = stepvane(measure({QStringLiteral("--program=") + program, QStringLiteral("--period=10 ms"),
                                          QStringLiteral("--potential=-500..500 mV"),
                                          QStringLiteral("--output=") + file}));
        QCOMPARE(run.exitCode, 0);
        const std::vector<Point> points = streamed(run.lines);
        // 6 s at 10 ms gives 600 periods, with a tolerance of 2.
        QVERIFY2(std::abs(int(points.size()) + missedPeriods(run) - 600) <= 2,
                 qPrintable(QString::number(points.size())));
        // 300 nA is 3e-7 A; the sign of the last point shows the reversal was applied.
        QCOMPARE(points.front().current, 3e-7);
        QCOMPARE(points.back().current, -3e-7);

        // --analyze reads the saved file alone, with no measure and no settings folder.
        const Run analysis = stepvane({QStringLiteral("--analyze"), file});
        QCOMPARE(analysis.exitCode, 0);
        // A row per step: the forward step without a transition of its own,
        // then the reverse step's transition, timed from the reversal (later
        // than a third of the forward time: the double layer of the
        // simulated cell is charged through first).
        QCOMPARE(analysis.lines.size(), 3);
        // The reversal comes at the first reading from 3 s on: 3 s or a
        // little more, as the readings fell.
        static const QRegularExpression forward(QStringLiteral(
            "no transition in step 1 \\(Level\\): the forward step of a reversal \\(t_f 3(\\.00\\d*)? s\\)"));
        QVERIFY2(analysis.lines[1].contains(forward), qPrintable(analysis.lines[1]));
        const QStringList f = analysis.lines[2].split(QLatin1Char(','));
        // Of the 22 comma-separated fields, index 2 is the step's current, 3 is tau and 10 is the
        // description.
        QCOMPARE(f.size(), 22);
        QCOMPARE(f[2].toDouble(), -3e-7);
        QVERIFY2(f[10].startsWith(QStringLiteral("reverse transition in step 2 (Level) (tau_r/t_f ")), qPrintable(f[10]));
        const double tau = f[3].toDouble();
        // The lower bound of 1 s is a third of the 3 s forward time. The upper bound is the length
        // of the reverse step.
        QVERIFY2(tau > 1.0 && tau < 3.0, qPrintable(analysis.lines[2]));
    }

    // SIGINT stops the run as Stop does: exit 0, and the file holds every
    // point streamed until then.
    void sigintStopsAndSavesThePointsSoFar()
    {
        const QString file = dir.filePath(QStringLiteral("stopped.pem"));
        QProcess p;
        p.setProcessEnvironment(withoutDisplay());
        p.start(QStringLiteral(STEPVANE_PROGRAM),
                measure({QStringLiteral("--current=100 nA"), QStringLiteral("--period=100 ms"),
                         QStringLiteral("--time=60 s"), QStringLiteral("--output=") + file}));
        QByteArray out;
        // Reads until the header and three points have arrived, or until 30 s pass without output.
        while (out.count('\n') < 4 && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        QVERIFY2(out.count('\n') >= 4, out.constData());
        // POSIX kill sends SIGINT to the child's process id, as Ctrl+C would.
        QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The points written between the signal and the exit are collected too, so the count below
        // covers every streamed point.
        out += p.readAllStandardOutput();
        const std::vector<Point> points =
            streamed(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        // Fewer than 600 points, the full 60 s at 100 ms, shows the run was stopped early.
        QVERIFY(points.size() >= 3 && points.size() < 600);
        PemMeasurement saved;
        QString error;
        QVERIFY2(readPemMeasurement(file, saved, &error), qPrintable(error));
        QCOMPARE(saved.points.size(), points.size());
        QVERIFY(!QFile::exists(journal()));
    }

    void usageIsRefusedWithStatus2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        // Each row has an output path and a valid current unless that is the thing under test, so
        // exactly one thing is wrong.
        const QString out = QStringLiteral("--output=") + QDir::temp().filePath(QStringLiteral("never.pem"));
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--current=1 nA"), out,
                                                       QStringLiteral("--no-such-option")}
                                        << "Unknown option 'no-such-option'";
        QTest::newRow("no output") << QStringList{QStringLiteral("--current=1 nA")} << "--output=FILE.pem is needed";
        QTest::newRow("no unit") << QStringList{QStringLiteral("--current=100"), out}
                                 << "--current: \"100\" needs one of the units pA, nA, uA, mA, A";
        QTest::newRow("period not positive") << QStringList{QStringLiteral("--current=1 nA"),
                                                            QStringLiteral("--period=0 ms"), out}
                                             << "--period: \"0\" is not a positive number";
        QTest::newRow("potential not a range") << QStringList{QStringLiteral("--current=1 nA"),
                                                              QStringLiteral("--potential=200 mV"), out}
                                               << "--potential: \"200 mV\" is not a range";
        QTest::newRow("current and program") << QStringList{QStringLiteral("--current=1 nA"),
                                                            QStringLiteral("--program=p.txt"), out}
                                             << "--current and --program exclude each other";
        QTest::newRow("unknown port") << QStringList{QStringLiteral("--port=lpt9"), QStringLiteral("--current=1 nA"), out}
                                      << "Unknown port backend \"lpt9\"";
    }
    void usageIsRefusedWithStatus2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        // Without --simulate, so that --port can be tried.
        const Run run = stepvane(QStringList{QStringLiteral("measure"), QStringLiteral("--settings=") + settings} +
                                 arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
    }

    // Each refusal names what was refused, as the window's box would, and
    // nothing is measured or written.
    void refusedRunsExitWithStatus1_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("current");
        // 0 means nothing is prepared. 3 means an empty lock file.
        QTest::addColumn<int>("before"); // 1: another program holds the folder, 2: an unsaved journal
        QTest::addColumn<QString>("said");
        QTest::newRow("program") << QByteArray("Level 100, 10\nLevel 100\n") << QString() << 0
                                 << "--program: The current program cannot run.\n\nLine 2, \"Level 100\": ";
        QTest::newRow("program without commands") << QByteArray("; nothing to run\n") << QString() << 0
                                                  << "holds no command of the current program";
        QTest::newRow("current") << QByteArray() << "1x nA" << 0
                                 << "--current: The current \"1x\" is not a number.";
        // This test process holds the lock, so the message names its own process id.
        QTest::newRow("folder held") << QByteArray() << "100 nA" << 1
                                     << QStringLiteral("Stepvane is already running (process %1)")
                                            .arg(QCoreApplication::applicationPid());
        QTest::newRow("damaged lock") << QByteArray() << "100 nA" << 3
                                      << "which says nothing (the file is empty); whether a copy of Stepvane";
        QTest::newRow("unsaved journal") << QByteArray() << "100 nA" << 2
                                         << "holds a measurement that was not saved (2 points)";
    }
    void refusedRunsExitWithStatus1()
    {
        QFETCH(QByteArray, program);
        QFETCH(QString, current);
        QFETCH(int, before);
        QFETCH(QString, said);
        // With before == 1 the lock stays held by this process for the whole run, until `lock` is
        // destroyed at the end.
        QLockFile lock(settings + QStringLiteral("/stepvane.lock"));
        if (before == 1)
            QVERIFY(lock.tryLock(0));
        if (before == 3)
            writeText(settings + QStringLiteral("/stepvane.lock"), QByteArray());
        // The guard removes the empty lock even when a check returns early, so later rows are not
        // refused by it.
        const auto removeDamagedLock = qScopeGuard([&] {
            if (before == 3)
                QFile::remove(settings + QStringLiteral("/stepvane.lock"));
        });
        QByteArray unsaved;
        if (before == 2) {
            // A two-point journal that the refused run must leave unchanged byte for byte, as
            // checked at the end.
            unsaved = "%[Setup]\r\n%[Data]\r\n0.10\t20.0\r\n0.20\t21.0\r\n";
            writeText(journal(), unsaved);
        }
        QStringList arguments;
        if (!program.isEmpty()) {
            const QString path = dir.filePath(QStringLiteral("refused.txt"));
            writeText(path, program);
            arguments << QStringLiteral("--program=") + path;
        } else {
            arguments << QStringLiteral("--current=") + current;
        }
        const QString file = dir.filePath(QStringLiteral("refused.pem"));
        // The output path is appended to the test's arguments, and measure() then puts the common
        // ones in front.
        const Run run = stepvane(measure(arguments << QStringLiteral("--output=") + file));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        QVERIFY(run.lines.isEmpty());
        // A refused run creates no output file.
        QVERIFY(!QFile::exists(file));
        if (before == 2) {
            QFile kept(journal());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), unsaved);
        }
    }

    // A full disk: the file cannot be written, the status says so, the
    // message names the journal, and the journal holds every point.
    void fullDiskKeepsThePointsInTheJournal()
    {
        FullDisk disk(4096);
        // Skipped when the small file system cannot be mounted.
        if (!disk.ready())
            QSKIP("mounting a small file system needs root");
        const QString file = disk.path(QStringLiteral("full.pem"));
        // 1 s at 1 ms gives about 1000 periods. The check below only asks for more than half of
        // them.
        const Run run = stepvane(measure({QStringLiteral("--current=100 nA"), QStringLiteral("--period=1 ms"),
                                          QStringLiteral("--time=1 s"), QStringLiteral("--output=") + file}));
        // Status 4: the run measured, but the file could not be saved.
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(run.errors.contains(file + QStringLiteral(" could not be saved: No space left on device")),
                 qPrintable(run.errors));
        // The message gives the journal's path, where the points are still kept.
        QVERIFY2(run.errors.contains(journal()), qPrintable(run.errors));
        QVERIFY(!QFile::exists(file));
        const std::vector<Point> points = streamed(run.lines);
        QVERIFY(int(points.size()) + missedPeriods(run) > 500);
        PemMeasurement kept;
        QString error;
        QVERIFY2(readPemMeasurement(journal(), kept, &error), qPrintable(error));
        // The journal holds exactly as many points as were streamed.
        QCOMPARE(kept.points.size(), points.size());
    }
};

STEPVANE_TEST(MeasureCommandTest)
#include "measurecommand_test.moc"
