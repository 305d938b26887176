#include "testmain.h"

#include "instrument/buscycles.h"
#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "ui/application.h"
#include "support/programfixture.h"
#include "commands/analyzecommand.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The simulated cell's diffusion constant: 2 I τ^½ for its Sand time of 40 s
// at 100 nA (A·s^½). Transitions of any current history follow from it by
// Duhamel's superposition: the reactant at the electrode is used up when
// ∫ i(u) / √(t − u) du over the history reaches it.
const double SandConstant = 2 * 1e-7 * std::sqrt(40.0);

// The first t at which `integral(t)` (increasing near its root) reaches
// SandConstant, by bisection between `low` and `high`.
double duhamelTransition(const std::function<double(double)>& integral, double low, double high)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        (integral(mid) < SandConstant ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

// The cell's port with a record of its bus writes at the instrument's time,
// read off the driver's cycles: an address strobe latches the data lines as
// the address, a write strobe writes them.
class TimedBus final : public PortIo {
public:
    struct Write {
        double seconds;
        quint8 address;
        quint8 value;
    };
    explicit TimedBus(SimulatedInstrument& sim) : sim_(sim) {}
    std::vector<Write> writes;

    quint8 read(quint16 port) override { return sim_.read(port); }
    void write(quint16 port, quint8 value) override
    {
        if (port == mobrixports::DataPort)
            data_ = value;
        else if (port == mobrixports::ControlPort && value == 0x04)
            address_ = data_;
        else if (port == mobrixports::ControlPort && value == 0x08)
            writes.push_back({sim_.seconds(), address_, data_});
        sim_.write(port, value);
    }
    QString deviceName() const override { return sim_.deviceName(); }

private:
    SimulatedInstrument& sim_;
    quint8 data_ = 0, address_ = 0;
};

// The whole program over the cell, on virtual time: a double layer of 10 nF
// (its charging takes a negligible part of the current), almost no oxidised
// form in the bulk (so a reversal finds only what the forward step made).
struct ProgramCell {
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FakePlatform platform;
    SimulatedInstrument instrument;
    TimedBus bus{instrument};
    std::unique_ptr<StepvaneApplication> program;

    static SimulatedInstrument::Options options()
    {
        SimulatedInstrument::Options o;
        o.cell.doubleLayer = 10e-9;
        o.cell.bulkRatio = 1e-6;
        return o;
    }
    explicit ProgramCell(const SimulatedInstrument::Options& cell = options()) : instrument(cell)
    {
        ApplicationSetup setup;
        setup.settingsFolder = folder.path();
        setup.port = &bus;
        setup.pacedAcquisition = true;
        setup.prompts = &prompts;
        setup.platform = &platform;
        program = std::make_unique<StepvaneApplication>(setup);
    }
    MainWindow& w() { return program->mainWindow(); }
    MainWindowWidgets& ui() { return controls(w()); }

    // Saves the measurement as `name` in the folder; the path.
    QString save(const QString& name)
    {
        const QString path = folder.filePath(name);
        prompts.fileNames = {path};
        ui().saveAction->trigger();
        return path;
    }

    // `stepvane --analyze` of a saved file: its rows, without the header.
    QStringList analyze(const QString& path)
    {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        analyzeFiles({path}, TransitionMethod::Steepest, out, err);
        std::rewind(out);
        QByteArray bytes;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(out);
        std::fclose(err);
        QStringList rows = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        rows.removeFirst();
        return rows;
    }

    // Runs `lines` (currents in nA, times in s) to the program's end, at a
    // period of 10 ms, the potential axis -300..300 mV.
    bool run(const QString& lines)
    {
        ui().periodEdit->setText(QStringLiteral("10"));
        ui().potentialMinEdit->setText(QStringLiteral("-300"));
        ui().potentialMaxEdit->setText(QStringLiteral("300"));
        ui().modeBox->setCurrentIndex(2); // 4 electrodes: 200 Ω of ohmic drop
        ui().currentEdit->setText(QString());
        ui().programMemo->setPlainText(lines);
        ui().runButton->click();
        if (!w().runInProgress())
            return false;
        for (int i = 0; i < 20000 && w().runInProgress(); ++i)
            tickRun(w());
        return !w().runInProgress();
    }

    // The time of the steepest rise (or fall) of the stored potential after
    // `after`: the slope over ±5 points (±50 ms), refined by a parabola.
    double steepest(double after, bool rising)
    {
        const std::span<const DataPoint> p = w().document().points().span();
        constexpr std::size_t h = 5;
        auto slope = [&](std::size_t k) {
            const double s = (p[k + h].potential - p[k - h].potential) / (p[k + h].time - p[k - h].time);
            return rising ? s : -s;
        };
        // The slope that rises most above the flattest before it: the fast
        // start of a step (the charging and the first of the wave) is no
        // transition.
        std::size_t best = 0;
        double flattest = qInf(), bestRise = -qInf();
        for (std::size_t k = h + 1; k + h + 1 < p.size(); ++k) {
            if (p[k].time <= after)
                continue;
            flattest = std::min(flattest, slope(k));
            if (slope(k) - flattest > bestRise) {
                bestRise = slope(k) - flattest;
                best = k;
            }
        }
        if (best == 0)
            return qQNaN();
        const double a = slope(best - 1), b = slope(best), c = slope(best + 1);
        const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
        return p[best].time + shift * (p[best + 1].time - p[best].time);
    }
};

// Field `index` of a CSV row (no quoted commas before it).
QString csvField(const QString& row, int index) { return row.section(QLatin1Char(','), index, index); }

} // namespace

// Current programs run on the simulated cell against the classic results of
// chronopotentiometry, computed here from the diffusion integral, not from
// the cell's code. The transition is read at the steepest rise (or fall) of
// the stored potential.
class ProgramCellTest : public QObject {
    Q_OBJECT

private slots:
    // (a) Sand's law for each Level step, from rest: τ = (K / 2i)².
    void levelStepsFollowSandsLaw_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("current"); // A, of the last step
        QTest::addColumn<double>("stepStart"); // s, of the step with the transition
        QTest::newRow("100 nA") << "Level 100,60" << 40.0 << 1e-7 << 0.0;
        QTest::newRow("200 nA with units") << "Level 200 nA, 1 min" << 10.0 << 2e-7 << 0.0;
        QTest::newRow("400 nA after a rest at 0 A") << "Close 5\nLevel 400,10" << 5.0 + 2.5 << 4e-7 << 5.0;
    }
    void levelStepsFollowSandsLaw()
    {
        QFETCH(QString, program);
        QFETCH(double, tau);
        QFETCH(double, current);
        QFETCH(double, stepStart);
        ProgramCell cell;
        QVERIFY(cell.run(program));
        // From a little after the step's start: its own first rise is no transition.
        const double seen = cell.steepest(stepStart + 0.1, true);
        QVERIFY2(std::fabs(seen - tau) < 0.02 * tau, qPrintable(QStringLiteral("%1 s, expected %2 s").arg(seen).arg(tau)));
        // The panel gives the step's own transition, from the step's start.
        const QString panel = controls(cell.w()).analysisPanel->text();
        const int stepNo = program.startsWith(QLatin1String("Close")) ? 2 : 1;
        QVERIFY2(panel.startsWith(QStringLiteral("Step %1: τ ").arg(stepNo)), qPrintable(panel));
        const double stepTau = panel.section(QStringLiteral(": τ "), 1).section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY2(std::fabs(stepTau - (tau - stepStart)) < 0.02 * tau, qPrintable(panel));
        // Each point records the current in force.
        const std::span<const DataPoint> p = cell.w().document().points().span();
        QCOMPARE(p[p.size() - 10].current, current);
        QCOMPARE(p[200].current, program.startsWith(QLatin1String("Close")) ? 0.0 : current);
    }

    // (b) A reversal before the transition: the product made in the forward
    // time t_f is used up again after t_f / 3 (equal diffusion coefficients,
    // no product in the bulk).
    void reversalGivesOneThird()
    {
        ProgramCell cell;
        QVERIFY(cell.run(QStringLiteral("; current reversal\nLevel 100,18\nLevel -100,20")));
        const double reverse = cell.steepest(18.0, false) - 18.0;
        QVERIFY2(std::fabs(reverse - 6.0) < 0.03 * 6.0, qPrintable(QString::number(reverse)));
        // The analysis panel reports the reversal: forward time, reverse
        // transition and their ratio.
        const QString panel = controls(cell.w()).analysisPanel->text();
        QVERIFY2(panel.startsWith(QStringLiteral("Reversal: τr ")) && panel.contains(QStringLiteral("after tf 18.00 s")),
                 qPrintable(panel));
        const double ratio = panel.section(QStringLiteral("τr/tf "), 1).section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY2(std::fabs(ratio - 1.0 / 3.0) < 0.03 / 3.0, qPrintable(panel));
        // The points carry the current in force: forward, then reverse.
        const std::span<const DataPoint> p = cell.w().document().points().span();
        QCOMPARE(p[100].current, 1e-7);
        QCOMPARE(p[2000].current, -1e-7);
    }

    // (c) A ramp from 0: ∫ βu / √(t − u) du = (4/3) β t^3/2.
    void rampFollowsTheDiffusionIntegral()
    {
        ProgramCell cell;
        QVERIFY(cell.run(QStringLiteral("Linear 0,500,10")));
        const double beta = 1e-8; // A/s
        const double expected = std::pow(3 * SandConstant / (4 * beta), 2.0 / 3.0);
        const double seen = cell.steepest(0, true);
        QVERIFY2(std::fabs(seen - expected) < 0.03 * expected,
                 qPrintable(QStringLiteral("%1 s, expected %2 s").arg(seen).arg(expected)));
        // The stored current follows the ramp (mean over each 10 ms period).
        const std::span<const DataPoint> p = cell.w().document().points().span();
        QVERIFY(std::fabs(p[1000].current - 1e-8 * 9.995) < 1e-10);
    }

    // (d) An open-circuit rest of 10 s at 20 s into a 100 nA step: the
    // reactant diffuses back meanwhile, and the transition comes at 52.9 s
    // instead of 40 s (the rest and 2.9 s of recovery), where
    // √t − √(t − 20) + √(t − 30) = √40.
    void openCircuitRestDelaysTheTransition()
    {
        ProgramCell cell;
        QVERIFY(cell.run(QStringLiteral("Level 100,20\nOpen 10\nLevel 100,40")));
        const double expected = duhamelTransition(
            [](double t) { return 2e-7 * (std::sqrt(t) - std::sqrt(t - 20) + std::sqrt(t - 30)); }, 30, 70);
        QVERIFY(std::fabs(expected - 52.9) < 0.05);
        const double seen = cell.steepest(30, true);
        QVERIFY2(std::fabs(seen - expected) < 0.02 * expected,
                 qPrintable(QStringLiteral("%1 s, expected %2 s").arg(seen).arg(expected)));
        // Open circuit: the galvanostat was switched off ($AE ← 0) and on again.
        int offs = 0;
        for (const TimedBus::Write& write : cell.bus.writes)
            offs += write.address == 0xAE && write.value == 0;
        QCOMPARE(offs, 2); // at the rest, and at the end of the run
        const std::span<const DataPoint> p = cell.w().document().points().span();
        QCOMPARE(p[2500].current, 0.0);
    }

    // (e) The set-point changes within one reading of its programmed time:
    // the output code for the second step is written at most one reading
    // after 10 s of the run's clock.
    void setPointChangesOnTime()
    {
        ProgramCell cell;
        QVERIFY(cell.run(QStringLiteral("Level 100,10\nLevel -100,5")));
        // The run's clock: the timer's last clear ($86) before the new step's
        // code; the ready check's probe clears it too, earlier. The low byte
        // ($95) commits a code; the first more than 5 s after that clear is
        // the new step's.
        double clockStart = -1, lastClear = -1;
        double change = -1;
        for (const TimedBus::Write& write : cell.bus.writes) {
            if (write.address == 0x86)
                lastClear = write.seconds;
            if (write.address == 0x95 && lastClear >= 0 && write.seconds - lastClear > 5 && change < 0) {
                clockStart = lastClear;
                change = write.seconds - clockStart;
            }
        }
        // The longest time between two conversions ($97) of the run's first 15 s.
        double longestReading = 0, lastConversion = -1;
        for (const TimedBus::Write& write : cell.bus.writes) {
            if (write.address != 0x97 || write.seconds < clockStart || write.seconds - clockStart >= 15)
                continue;
            if (lastConversion >= 0)
                longestReading = std::max(longestReading, write.seconds - lastConversion);
            lastConversion = write.seconds;
        }
        QVERIFY(clockStart >= 0 && change > 0);
        QVERIFY2(change >= 10.0 && change - 10.0 <= longestReading,
                 qPrintable(QStringLiteral("changed at %1 s, a reading takes up to %2 s").arg(change).arg(longestReading)));
    }

    // Cyclic chronopotentiometry: each step ends at the first reading past
    // its limit. The record keeps where the steps really changed, so the
    // reopened file gives each step its real length and each point the
    // current that flowed, and the analysis puts the transitions there.
    void cyclicProgramKeepsItsSteps()
    {
        ProgramCell cell;
        QVERIFY(cell.run(QStringLiteral("Repeat 2\n  Level 100,120,150\n  Level -100,120,-150\nEnd")));
        const AppliedRecord record = cell.w().document().applied();
        QCOMPARE(record.size(), std::size_t(5)); // four steps and the end
        const std::span<const DataPoint> live = cell.w().document().points().span();
        for (std::size_t i = 1; i < record.size(); ++i) {
            const AppliedChange& c = record[i];
            QVERIFY(c.limit && !c.firstReading);
            QCOMPARE(c.step, i < 4 ? int(i) + 1 : 0);
            // The step ended at a reading past its limit, between two points
            // whose means had not reached it.
            const double limit = i % 2 == 1 ? 0.150 : -0.150;
            const auto after = std::upper_bound(live.begin(), live.end(), c.time,
                                                [](double t, const DataPoint& p) { return t < p.time; });
            QVERIFY(after != live.begin());
            QVERIFY2((after - 1)->potential * (limit > 0 ? 1 : -1) < std::fabs(limit),
                     qPrintable(QString::number((after - 1)->potential)));
        }
        const double forward = record[1].time;
        QVERIFY2(std::fabs(forward - 40.0) < 0.05 * 40.0, qPrintable(QString::number(forward)));
        QCOMPARE(controls(cell.w()).analysisPanel->text().left(8), QStringLiteral("Step 1: "));

        const QString path = cell.save(QStringLiteral("cyclic.pem"));
        ProgramCell again;
        again.w().openFile(path);
        QVERIFY(again.w().document().applied() == record);
        const std::span<const DataPoint> back = again.w().document().points().span();
        QCOMPARE(back.size(), live.size());
        for (std::size_t k = 1; k < back.size(); ++k) {
            // Exactly the current of its step, except where a step changed
            // within the point's period.
            const bool change = std::any_of(record.begin(), record.end(), [&](const AppliedChange& c) {
                return c.time > back[k - 1].time && c.time <= back[k].time + 1e-9;
            });
            if (!change)
                QVERIFY2(back[k].current == live[k].current, qPrintable(QString::number(back[k].time)));
            else
                QVERIFY(std::fabs(back[k].current - live[k].current) <= 2e-7);
        }
        QCOMPARE(controls(again.w()).analysisPanel->text(), controls(cell.w()).analysisPanel->text());
        // --analyze: one row per step, each at its limit, timed from its start.
        const QStringList rows = again.analyze(path);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(csvField(rows[i], 1), QString::number(i + 1));
            QCOMPARE(csvField(rows[i], 2).toDouble(), i % 2 == 0 ? 1e-7 : -1e-7);
            QVERIFY2(std::fabs(csvField(rows[i], 3).toDouble() - (record[i + 1].time - record[i].time)) < 1e-5,
                     qPrintable(rows[i]));
            QVERIFY2(csvField(rows[i], 10) == QStringLiteral("transition in step %1 (Level) at its limit").arg(i + 1),
                     qPrintable(rows[i]));
            // E_tau_V: the point that holds the reading which passed the
            // limit (the run's last point when the run ended there).
            auto holding = std::lower_bound(back.begin(), back.end(), record[i + 1].time,
                                            [](const DataPoint& p, double t) { return p.time < t; });
            if (holding == back.end())
                --holding;
            QVERIFY2(!csvField(rows[i], 6).isEmpty(), qPrintable(rows[i]));
            QVERIFY2(std::fabs(csvField(rows[i], 6).toDouble() - holding->potential) < 1e-6, qPrintable(rows[i]));
            QVERIFY(std::fabs(holding->potential) > 0.1);
        }
    }

    // --analyze follows the program of the file: the reversal's reverse
    // transition (a third of the forward time on this cell), the transition
    // of the Level step after a rest at open circuit (the diffusion
    // integral's 52.9 s from the run's start), a ramp's transition from its
    // start with the ramp's own Sand quantity (Duhamel: (2/3)·β·τ^(3/2) is
    // the cell's I·τ½).
    void analyzeFollowsTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");       // the row with the transition
        QTest::addColumn<double>("tau");    // s from its step's start
        QTest::addColumn<QString>("result");
        QTest::newRow("reversal") << "Level 100,18\nLevel -100,20" << 2 << 1 << 6.0
                                  << "reverse transition in step 2 (Level) (tau_r/t_f 0.3";
        const double rest = duhamelTransition(
            [](double t) { return 2e-7 * (std::sqrt(t) - std::sqrt(t - 20) + std::sqrt(t - 30)); }, 30, 70);
        QTest::newRow("rest at open circuit") << "Level 100,20\nOpen 10\nLevel 100,40" << 2 << 1 << rest - 30
                                              << "transition in step 3 (Level)";
        QTest::newRow("ramp") << "Linear 0,500,10" << 1 << 0
                              << std::pow(3 * SandConstant / (4 * 1e-8), 2.0 / 3.0)
                              << "transition in step 1 (Linear); i_sqrt_tau holds the ramp's Sand quantity "
                                 "(2/3)*beta*tau^(3/2)";
    }
    void analyzeFollowsTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(double, tau);
        QFETCH(QString, result);
        ProgramCell cell;
        QVERIFY(cell.run(program));
        const QStringList out = cell.analyze(cell.save(QStringLiteral("run.pem")));
        QCOMPARE(out.size(), rows);
        const double seen = csvField(out[row], 3).toDouble();
        QVERIFY2(std::fabs(seen - tau) < 0.03 * tau, qPrintable(out[row] + QStringLiteral(", expected %1").arg(tau)));
        QVERIFY2(out[row].contains(result), qPrintable(out[row]));
        if (program.startsWith(QLatin1String("Linear"))) {
            // The ramp's Sand quantity is the cell's I·τ½, within the error of τ.
            QVERIFY2(std::fabs(csvField(out[row], 4).toDouble() - SandConstant / 2) < 0.05 * SandConstant / 2,
                     qPrintable(out[row]));
            QVERIFY(csvField(out[row], 8).isEmpty() && csvField(out[row], 9).isEmpty()); // no n, no αn
        }
        // The window's results say the same.
        QVERIFY2(controls(cell.w()).analysisPanel->text() != QStringLiteral("No transition in any step"),
                 qPrintable(controls(cell.w()).analysisPanel->text()));
    }

    // A first step's limit is tested against readings only: the cell sits
    // near 20 mV, above the cathodic step's 10 mV limit, so the step runs
    // its 20 s.
    void firstStepLimitAgainstReadings()
    {
        ProgramCell cell{SimulatedInstrument::Options{}}; // the default cell: at rest near 21 mV
        QVERIFY(cell.run(QStringLiteral("Level -1,20,10\nLevel 100,5")));
        const AppliedRecord record = cell.w().document().applied();
        QCOMPARE(record.size(), std::size_t(3));
        QVERIFY(!record[1].limit);
        QVERIFY2(record[1].time >= 20.0 && record[1].time < 20.01, qPrintable(QString::number(record[1].time)));
        // A step whose first own reading is past its limit ends there, and
        // the status bar and the analysis say so.
        ProgramCell passed;
        QVERIFY(passed.run(QStringLiteral("Level 100,5\nLevel 1,5,10")));
        const AppliedRecord r = passed.w().document().applied();
        QCOMPARE(r.size(), std::size_t(3));
        QVERIFY(r[2].limit && r[2].firstReading);
        QVERIFY2(passed.w().statusBar()->currentMessage().contains(QStringLiteral("Step 2 ended at its first reading")),
                 qPrintable(passed.w().statusBar()->currentMessage()));
        QVERIFY2(controls(passed.w()).analysisPanel->text().startsWith(QStringLiteral("Step 2: τ ")) &&
                     controls(passed.w()).analysisPanel->text().contains(QStringLiteral("at its first reading")),
                 qPrintable(controls(passed.w()).analysisPanel->text()));
    }

    // A program that cannot run says why, and nothing starts.
    void badProgramStartsNothing()
    {
        ProgramCell cell;
        controls(cell.w()).currentEdit->setText(QString());
        controls(cell.w()).programMemo->setPlainText(QStringLiteral("Level 100,10\n\nLevl 100,10"));
        controls(cell.w()).runButton->click();
        QVERIFY(!cell.w().runInProgress());
        QCOMPARE(cell.prompts.texts("error"),
                 QStringList{"The current program cannot run.\n\nLine 3, \"Levl 100,10\": unknown command; the "
                             "commands are Level, Linear, Open, Close, Repeat, End"});
        QVERIFY(cell.bus.writes.empty() || std::none_of(cell.bus.writes.begin(), cell.bus.writes.end(),
                                                         [](const TimedBus::Write& w) { return w.address == 0xAE; }));
    }
};

STEPVANE_TEST(ProgramCellTest)
#include "programcell_test.moc"
