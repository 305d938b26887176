/*
 * Checks that every figure the manual's program page quotes is what the program computes on its
 * simulated cell. ExampleRun writes a settings file holding the calibration, then starts the
 * fixture, fills the main window's controls, clicks Run and ticks the fixture until the run ends.
 * exampleFigures runs four such programs and files each quoted figure under its name. The test
 * slot then finds every marked span in the page and rounds the matching figure to the quoted
 * decimals. It compares the two as text. The settings file must be written before fx.start(), or
 * the calibration check in the constructor stops the test.
 */
#include "testmain.h"

#include "analysis/programanalysis.h"
#include "support/programfixture.h"
#include "ui/calibrationdialog.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

// The program's own simulated instrument (the default cell, the documented
// range errors) on virtual time, calibrated with the README's table as the
// manual says.
SimulatedInstrument::Options shippedInstrument()
{
    SimulatedInstrument::Options o = SimulatedInstrument::realTimeOptions();
    // On virtual time the run advances as ExampleRun ticks the fixture, not with the wall clock,
    // so the figures do not depend on the machine's speed.
    o.timeMode = SimulatedInstrument::TimeMode::Virtual;
    o.realTimeNs = {};
    return o;
}

// Builds the settings file's two calibration sections with CRLF line ends, one Zero and one Factor
// key per range. For example, a range 2 with zeroCodes 5 and gain 1.02 becomes "Zero 2=5" and
// "Factor 2=1.02".
QByteArray calibrationSections()
{
    const RangeErrors e = RangeErrors::documented();
    QByteArray ini = "[Current calibration]\r\n";
    for (std::size_t r = 0; r < e.current.size(); ++r)
        ini += "Zero " + QByteArray::number(int(r)) + '=' + QByteArray::number(e.current[r].zeroCodes) + "\r\n" +
            "Factor " + QByteArray::number(int(r)) + '=' + QByteArray::number(e.current[r].gain) + "\r\n";
    ini += "[Potential calibration]\r\n";
    for (std::size_t r = 0; r < e.potential.size(); ++r)
        ini += "Zero " + QByteArray::number(int(r)) + '=' + QByteArray::number(e.potential[r].zeroCodes) + "\r\n" +
            "Factor " + QByteArray::number(int(r)) + '=' + QByteArray::number(e.potential[r].gain) + "\r\n";
    return ini;
}

// The program's example run as the manual describes it: the start-up
// settings, the current unit nA, the potential axis -200 .. 200 mV, the
// current field empty and `program` in the memo, run to the program's end.
struct ExampleRun {
    ProgramFixture fx{shippedInstrument()};
    ExampleRun(const QString& program)
    {
        QFile ini(fx.path(QStringLiteral("stepvane.ini")));
        // The file must exist before fx.start() below so that the program reads it when it starts.
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("no settings file");
        ini.write(calibrationSections());
        ini.close();
        fx.start();
        // Reading the factor of current range 4 back as the text 0.96 shows the sections were
        // taken. Without them, the figures would come from an uncalibrated instrument.
        if (fx.program->calibration().currentFactor(4) != QStringLiteral("0.96"))
            qFatal("the calibration was not taken");
        MainWindow& w = fx.main();
        controls(w).currentUnitBox->setCurrentIndex(1); // nA
        controls(w).potentialMinEdit->setText(QStringLiteral("-200"));
        controls(w).potentialMaxEdit->setText(QStringLiteral("200"));
        controls(w).currentEdit->setText(QString());
        controls(w).programMemo->setPlainText(program);
        controls(w).runButton->click();
        // The bound of 5000 ticks keeps a run that never ends from hanging the test. The figures
        // are then taken from whatever was recorded.
        for (int i = 0; i < 5000 && w.runInProgress(); ++i)
            fx.tick();
    }
    const AppliedRecord& record() { return fx.main().document().applied(); }
    ProgramAnalysis analysis()
    {
        const std::span<const DataPoint> points = fx.main().document().points().span();
        // The whole run's curve and the applied record are analysed together, with transitions
        // located by the steepest method.
        return analyseAppliedSteps(wholeRunCurve(points, record()), record(), TransitionMethod::Steepest);
    }
};

// Every figure the manual's examples quote, by its name there.
std::map<QString, double> exampleFigures()
{
    std::map<QString, double> f;
    {
        ExampleRun run(QStringLiteral("Level 100,18\nLevel -100,20"));
        const ProgramAnalysis a = run.analysis();
        // Without a reversal, both figures stay absent and the test reports them as not computed.
        if (a.reversal) {
            f["reversal-tau"] = a.reversal->reverseTau;
            f["reversal-ratio"] = a.reversal->ratio;
        }
    }
    {
        ExampleRun run(QStringLiteral("Repeat 3\n  Level 100,120,150\n  Level -100,120,-150\nEnd\nClose 10"));
        const AppliedRecord& r = run.record();
        // cyclic-N is the time between applied records N-1 and N, for up to six intervals. Records
        // at times t0 and t1 give cyclic-1 = t1 - t0.
        for (std::size_t i = 0; i + 1 < r.size() && i < 6; ++i)
            f[QStringLiteral("cyclic-%1").arg(i + 1)] = r[i + 1].time - r[i].time;
    }
    {
        ExampleRun run(QStringLiteral("Level 100,20\nOpen 10\nLevel 100,40"));
        for (const StepTransition& t : run.analysis().steps)
            if (t.step == 3 && t.found)
                f["rest-tau"] = t.start + t.tau;
    }
    {
        ExampleRun run(QStringLiteral("Linear 0,400,10"));
        const ProgramAnalysis a = run.analysis();
        if (!a.steps.empty() && a.steps[0].found) {
            f["ramp-tau"] = a.steps[0].tau;
            f["ramp-sand"] = a.steps[0].sandQuantity * 1e9; // nA·s½
        }
    }
    return f;
}

} // namespace

// The worked examples of the manual's page on the current program: each
// figure they quote (marked <span data-figure="name">) is what the program
// gives on its simulated cell, to the digits quoted.
class ManualExamplesTest : public QObject {
    Q_OBJECT
private slots:
    void figuresAreTheProgramsOwn()
    {
        QFile page(QStringLiteral(STEPVANE_MANUAL_DIR "/program.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        const std::map<QString, double> figures = exampleFigures();
        // A name is lower-case letters, digits and hyphens. A value is digits, a minus sign and a
        // point.
        static const QRegularExpression marked(QStringLiteral("<span data-figure=\"([a-z0-9-]+)\">([-0-9.]+)</span>"));
        int quoted = 0;
        QStringList wrong;
        for (auto it = marked.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++quoted;
            const QString name = m.captured(1), text = m.captured(2);
            const auto found = figures.find(name);
            if (found == figures.end()) {
                wrong << name + QStringLiteral(": not computed");
                continue;
            }
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            // The decimals come from the quoted text. "2.35" gives 2, so a figure of 2.3472 prints
            // as "2.35" and matches. "12" gives 0.
            const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
            const QString produced = QString::number(found->second, 'f', decimals);
            if (produced != text)
                wrong << QStringLiteral("%1: the manual says %2, the program gives %3").arg(name, text, produced);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // Ten or more marked spans are required, so a page that lost its markers cannot pass with
        // nothing compared.
        QVERIFY(quoted >= 10);
    }
};

STEPVANE_TEST(ManualExamplesTest)
#include "manualexamples_test.moc"
