/*
 * Tests the command-line analysis: synthetic measurement files are written into a temporary
 * directory, the built program is run on them as a child process with no display, and its exit
 * code, standard error and comma-separated rows on standard output are checked. initTestCase
 * writes the shared files once, and some tests add files of their own to the same directory. Each
 * row is split on commas: column 0 is the file, 3 is τ, 5 the method, 10 the result, and 11 to 21
 * the uncertainties and the Sand-plot fit, as the header row checked in rowsForEveryReadableFile
 * names them.
 */
#include "testmain.h"

#include "data/pemfile.h"
#include "support/chronopotentiogram.h"
#include "support/plaincurve.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// A measurement file as the program writes it: times in s (4 decimals),
// potentials in mV (3 decimals), the current in nA in the header.
void writeMeasurement(const QString& path, const std::vector<DataPoint>& points, const char* nanoamperes,
                      const QStringList& program = {})
{
    // Twelve header fields written as given; the current is the eleventh, before its unit "nA",
    // and programThatCannotRun passes it empty.
    PemWriteInput in;
    in.header = {"0", "2000", "s", "-1000", "1000", "mV", "1000", "ms", "0", "%", nanoamperes, "nA"};
    in.program = program;
    in.curve = plainCurve(points);
    in.curve.axes.potFactor = 0.001;
    in.curve.axes.timeDecimals = 2;
    in.curve.axes.potDecimals = 1;
    QString error;
    QVERIFY2(writePemFile(path, in, &error), qPrintable(error));
}

// Two species reduced one after the other (Sand times 600 s and 1350 s).
std::vector<DataPoint> twoSpecies()
{
    synthetic::Curve c;
    c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true},
               synthetic::Wave{1350, 0.35, synthetic::RtOverF, true}};
    c.limit = 0.7;
    c.rounding = 0.003;
    c.rc = 2;
    c.noise = 0.001;
    // -200 nA, the same value that initTestCase writes as "-200" into the header, and which the
    // rows report as -2e-7 A.
    c.current = -200e-9;
    c.period = 1;
    c.duration = 1600;
    return c.points();
}

// A run stopped 20 s before its Sand time of 600 s.
std::vector<DataPoint> stoppedEarly()
{
    synthetic::Curve c;
    c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true}};
    c.noise = 0.001;
    c.current = 200e-9;
    c.period = 0.1;
    // 580 s of points every 0.1 s, ending 20 s short of the 600 s wave, so the file has no
    // transition to report.
    c.duration = 580;
    return c.points();
}

struct Run {
    // Stays -1 when the program does not finish within the wait or does not exit normally; rows
    // and errors then stay empty.
    int exitCode = -1;
    QStringList rows; // standard output, line by line
    QString errors;
};

// The real program, with no display at all.
Run stepvane(const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The xcb platform with both display variables empty leaves the program no display to reach,
    // so --analyze must work without opening any window.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(STEPVANE_PROGRAM), arguments);
    Run run;
    // One minute at most for each run.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    // SkipEmptyParts drops the empty piece after the final newline, so rows holds the header plus
    // one entry per data row.
    run.rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

// `stepvane --analyze FILE...` on generated measurement files.
class AnalyzeCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString two, early, missing, notMeasurement;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        two = dir.filePath(QStringLiteral("two species.pem"));
        // The comma in this name makes the program quote the file column of its row.
        early = dir.filePath(QStringLiteral("stopped,early.pem"));
        missing = dir.filePath(QStringLiteral("missing.pem"));
        notMeasurement = dir.filePath(QStringLiteral("notes.txt"));
        // `missing` is never written and notes.txt is plain text; both are there to be refused.
        writeMeasurement(two, twoSpecies(), "-200");
        writeMeasurement(early, stoppedEarly(), "200");
        QFile notes(notMeasurement);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // The file is closed and flushed when `notes` goes out of scope at the end of
        // initTestCase.
        notes.write("just some notes\n");
    }

    // A programmed run (no current in its field) whose program cannot run
    // has no currents: its row says why, with no τ and no product.
    void programThatCannotRun()
    {
        const QString programmed = dir.filePath(QStringLiteral("programmed.pem"));
        // An empty current field with a one-line program: the run has no fixed current, so its
        // currents have to come from the program.
        writeMeasurement(programmed, stoppedEarly(), "", {QStringLiteral("Level 100")});
        const Run run = stepvane({QStringLiteral("--analyze"), programmed});
        QCOMPARE(run.exitCode, 0);
        // The header and the one row for this file.
        QCOMPARE(run.rows.size(), 2);
        // Columns 1 to 4 and 6 to 9 are empty, the method is still named, and the reason is quoted
        // in the result column.
        QVERIFY2(run.rows[1].startsWith(programmed + QStringLiteral(",,,,,steepest,,,,,\"its current program cannot "
                                                                    "be run: ")),
                 qPrintable(run.rows[1]));
    }

    // One row per transition, one row for a file without; files that cannot
    // be read are named on standard error, the others still get their rows,
    // and the exit status says that not everything was read.
    void rowsForEveryReadableFile()
    {
        const Run run = stepvane({QStringLiteral("--analyze"), two, missing, notMeasurement, early});
        // 1 means some files could not be read while the rest were still analysed; refusedCommands
        // expects 2 for a command refused outright.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(missing + QStringLiteral(": ")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(notMeasurement + QStringLiteral(": it is not a measurement file")),
                 qPrintable(run.errors));
        // The header, the two transitions of `two`, and one row for `early`; the unreadable files
        // add none.
        QCOMPARE(run.rows.size(), 4);
        // The first eleven columns as they always were, then the uncertainties
        // and the Sand plot's.
        QCOMPARE(run.rows[0], QStringLiteral("file,transition,current_A,tau_s,i_sqrt_tau_A_s05,method,E_tau_V,"
                                             "E_tau4_V,n,alpha_n,result,u_tau_s,u_i_sqrt_tau_A_s05,"
                                             "sand_slope_A_s05,u_sand_slope_A_s05,sand_intercept_C,"
                                             "u_sand_intercept_C,sand_chi2_red,D_m2_s,u_D_m2_s,C_mol_m3,"
                                             "u_C_mol_m3"));
        const QStringList first = run.rows[1].split(QLatin1Char(','));
        const QStringList second = run.rows[2].split(QLatin1Char(','));
        // As many fields as the header's 22 names.
        QCOMPARE(first.size(), 22);
        QCOMPARE(first[0], two);
        QCOMPARE(first[1], QStringLiteral("1"));
        // The header's -200 nA, in amperes.
        QCOMPARE(first[2].toDouble(), -2e-7);
        QVERIFY2(std::fabs(first[3].toDouble() - 600) < 2, qPrintable(run.rows[1]));
        // Column 4 is the current times √τ: near τ 600 s it is about -2e-7 × 24.5 ≈ -4.9e-6 A·s½,
        // matched here to within 1e-12.
        QVERIFY2(std::fabs(first[4].toDouble() + 2e-7 * std::sqrt(first[3].toDouble())) < 1e-12,
                 qPrintable(run.rows[1]));
        QCOMPARE(first[5], QStringLiteral("steepest"));
        QVERIFY2(std::fabs(first[7].toDouble() + 0.1) < 0.002, qPrintable(run.rows[1])); // E(τ/4) = E½
        QVERIFY2(std::fabs(first[8].toDouble() - 1) < 0.05, qPrintable(run.rows[1]));   // n
        QCOMPARE(first[10], QStringLiteral("transition"));
        QCOMPARE(second[1], QStringLiteral("2"));
        QVERIFY2(std::fabs(second[3].toDouble() - 1350) < 2, qPrintable(run.rows[2]));
        QVERIFY(second[7].isEmpty() && second[8].isEmpty()); // the diagnostics are the first wave's
        // A name with a comma is quoted.
        QCOMPARE(run.rows[3], QLatin1Char('"') + early +
                     QStringLiteral("\",,2e-07,,,steepest,,,,,no transition: still rising at the end,,,,,,,,,,,"));
    }

    // --method chooses the rule; "quarter" is the half height's other name.
    void methodOption_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("column");
        QTest::newRow("tangents") << "tangents" << "tangents";
        QTest::newRow("half-height") << "half-height" << "half-height";
        QTest::newRow("quarter") << "quarter" << "half-height";
    }
    void methodOption()
    {
        QFETCH(QString, word);
        QFETCH(QString, column);
        // A default run, whose method is steepest, gives the reference τ.
        const Run steepest = stepvane({QStringLiteral("--analyze"), two});
        const Run run = stepvane({QStringLiteral("--method"), word, QStringLiteral("--analyze"), two});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.errors.isEmpty());
        // The header and the two waves of `two`.
        QCOMPARE(run.rows.size(), 3);
        const QStringList row = run.rows[1].split(QLatin1Char(','));
        QCOMPARE(row[5], column);
        const double tau = row[3].toDouble(), steepestTau = steepest.rows[1].split(QLatin1Char(','))[3].toDouble();
        // Tangents put τ earlier than the steepest point, by less than 5 s; half height stays
        // within 2 s of it.
        if (column == QLatin1String("tangents"))
            QVERIFY2(tau < steepestTau && tau > steepestTau - 5, qPrintable(run.rows[1]));
        else
            QVERIFY2(std::fabs(tau - steepestTau) < 2, qPrintable(run.rows[1]));
    }

    // Sand waves at four currents with one Sand constant, 1 uA·s½: the
    // columns of the weighted Sand plot on each file's row, and from n, the
    // area and the concentration of D = 1e-5 cm²/s that D again, within its
    // uncertainty.
    void sandPlotColumns()
    {
        constexpr double Sand = 1e-6;        // A·s½
        constexpr double Concentration = 0.0369821; // mol/m³: n 2, 0.05 cm², D 1e-9 m²/s
        QStringList files;
        for (const int nanoamperes : {100, 200, 300, 400}) {
            synthetic::Curve c;
            // τ = (Sand / i)²: 100 nA gives (1e-6 / 1e-7)² = 100 s, 200 nA 25 s, 300 nA about 11.1
            // s and 400 nA 6.25 s, so i√τ is 1e-6 A·s½ in every file.
            const double tau = std::pow(Sand / (nanoamperes * 1e-9), 2);
            c.waves = {synthetic::Wave{tau, 0.1, synthetic::RtOverF / 2, true}};
            c.noise = 0.0003;
            c.current = nanoamperes * 1e-9;
            // About 1500 points up to τ and 1.3 τ in all, so every file has a similar number of
            // points whatever its current.
            c.period = tau / 1500.37;
            c.duration = 1.3 * tau;
            // A different seed per file gives each file its own noise.
            c.seed = unsigned(nanoamperes);
            files << dir.filePath(QStringLiteral("sand-%1.pem").arg(nanoamperes));
            writeMeasurement(files.back(), c.points(), QByteArray::number(nanoamperes).constData());
        }
        // n and the area with C given, so the rows carry D; the second run below gives D and
        // expects C instead.
        const Run run = stepvane(QStringList{QStringLiteral("--analyze"), QStringLiteral("--electrons=2"),
                                             QStringLiteral("--area=0.05"),
                                             QStringLiteral("--concentration=%1").arg(Concentration)} +
                                 files);
        QCOMPARE(run.exitCode, 0);
        // The header and one row per file, each file having a single transition.
        QCOMPARE(run.rows.size(), 5);
        for (int i = 1; i < 5; ++i) {
            const QStringList f = run.rows[i].split(QLatin1Char(','));
            QCOMPARE(f.size(), 22);
            const double tau = f[3].toDouble(), u = f[11].toDouble();
            // u_tau is positive and under 1% of τ.
            QVERIFY2(u > 0 && u < 0.01 * tau, qPrintable(run.rows[i]));
            // The uncertainty of i√τ follows from u_tau by propagation: |i| · u / (2√τ), since the
            // derivative of √τ is 1 / (2√τ).
            QVERIFY2(std::fabs(f[12].toDouble() - std::fabs(f[2].toDouble()) * u / (2 * std::sqrt(tau))) < 1e-15,
                     qPrintable(run.rows[i]));
            // Columns 13 to 21 hold one fit over all the files and are the same on every row.
            QCOMPARE(f.mid(13), run.rows[1].split(QLatin1Char(',')).mid(13)); // one fit for all
        }
        const QStringList f = run.rows[1].split(QLatin1Char(','));
        const double slope = f[13].toDouble(), uSlope = f[14].toDouble(), chi2 = f[17].toDouble();
        const double d = f[18].toDouble(), uD = f[19].toDouble();
        QVERIFY2(std::fabs(slope - Sand) < 0.01 * Sand && uSlope > 0 && uSlope < 0.01 * Sand, qPrintable(run.rows[1]));
        QVERIFY2(std::isfinite(chi2) && chi2 >= 0, qPrintable(run.rows[1]));
        // D comes back as 1e-9 m²/s, which is 1e-5 cm²/s, within three of its uncertainties.
        QVERIFY2(std::fabs(d - 1e-9) < 3 * uD && uD < 0.02e-9, qPrintable(run.rows[1]));
        QVERIFY(f[20].isEmpty() && f[21].isEmpty()); // C was given
        // With D given: C, in mol/m³ (mmol/L).
        const Run other = stepvane(QStringList{QStringLiteral("--analyze"), QStringLiteral("--electrons=2"),
                                               QStringLiteral("--area=0.05"), QStringLiteral("--diffusion=1e-5")} +
                                   files);
        const QStringList g = other.rows[1].split(QLatin1Char(','));
        // With D given, its column stays empty and C comes back within three uncertainties of
        // Concentration.
        QVERIFY2(g[18].isEmpty() && std::fabs(g[20].toDouble() - Concentration) < 3 * g[21].toDouble(),
                 qPrintable(other.rows[1]));
    }

    // A record of many changes: one row per step, in order, written out as
    // they go (far more than one piece of output), the step with the wave
    // last.
    void rowForEveryStepOfALongRecord()
    {
        synthetic::Curve c;
        c.waves = {synthetic::Wave{600, 0.1, synthetic::RtOverF, true}};
        c.noise = 0.001;
        c.current = 200e-9;
        c.period = 1;
        c.duration = 800;
        const std::vector<DataPoint> points = c.points();
        PemWriteInput in;
        in.header = {"0", "2000", "s", "-1000", "1000", "mV", "1000", "ms", "0", "%", "200", "nA"};
        in.curve = plainCurve(points);
        in.curve.axes.potFactor = 0.001;
        in.curve.axes.timeDecimals = 2;
        in.curve.axes.potDecimals = 1;
        // The applied change at the run's start, with the same 200 nA.
        AppliedChange start;
        start.current = 200e-9;
        in.applied.push_back(start);
        constexpr int Typed = 3000;
        // 3000 typed changes at 0.01 s to 30 s, each repeating the current, so each one opens a
        // step of its own.
        for (int k = 1; k <= Typed; ++k) {
            AppliedChange change = start;
            change.time = 0.01 * k;
            change.cause = AppliedChange::Cause::Typed;
            in.applied.push_back(change);
        }
        const QString path = dir.filePath(QStringLiteral("typed often.pem"));
        QString error;
        QVERIFY2(writePemFile(path, in, &error), qPrintable(error));
        const Run run = stepvane({QStringLiteral("--analyze"), path});
        QCOMPARE(run.exitCode, 0);
        // 3002 rows: the header, one for the start, and one per typed change.
        QCOMPARE(run.rows.size(), Typed + 2);
        QCOMPARE(run.rows[1], path + QStringLiteral(",,2e-07,,,steepest,,,,,no transition in the current from the "
                                                    "start,,,,,,,,,,,"));
        // Row 3000 is the change typed at 2999 × 0.01 = 29.99 s, the last step without the wave.
        QCOMPARE(run.rows[Typed], path + QStringLiteral(",,2e-07,,,steepest,,,,,no transition in the current "
                                                        "typed at 29.99 s,,,,,,,,,,,"));
        const QStringList last = run.rows.back().split(QLatin1Char(','));
        QCOMPARE(last.size(), 22);
        QCOMPARE(last[1], QStringLiteral("1"));
        // The wave at 600 s, counted from the last step's start at 30 s, gives 570 s.
        QVERIFY2(std::fabs(last[3].toDouble() - 570) < 2, qPrintable(run.rows.back()));
        QCOMPARE(last[10], QStringLiteral("transition in the current typed at 30 s"));
    }

    void refusedCommands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // --method takes its value as a separate word here, while rows below use the --name=value
        // form.
        QTest::newRow("unknown method") << QStringList{"--analyze", "--method", "fastest", "x.pem"}
                                        << "Unknown method 'fastest'";
        QTest::newRow("no files") << QStringList{"--analyze"} << "--analyze needs the files";
        // Electrons and a concentration without --area.
        QTest::newRow("no area") << QStringList{"--analyze", "--electrons", "2", "--concentration", "1", "x.pem"}
                                 << "--area is needed as well.";
        QTest::newRow("C and D") << QStringList{"--analyze", "--electrons=2", "--area=0.05", "--concentration=1",
                                                "--diffusion=1e-5", "x.pem"}
                                 << "Give either --concentration or --diffusion.";
        QTest::newRow("half an electron")
            << QStringList{"--analyze", "--electrons=1.5", "--area=0.05", "--diffusion=1e-5", "x.pem"}
            << "--electrons needs a whole number";
    }
    void refusedCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = stepvane(arguments);
        // 2 for a refused command, with nothing on standard output and the reason first on
        // standard error.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.rows.isEmpty());
        QVERIFY2(run.errors.startsWith(message), qPrintable(run.errors));
    }
};

STEPVANE_TEST(AnalyzeCommandTest)
#include "analyzecommand_test.moc"
