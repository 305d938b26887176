// Makes the manual's pictures from the program itself: the whole program is
// assembled over the simulated instrument (virtual time, so every run gives
// the same curve) and its windows are grabbed. Run by
// scripts/make-screenshots.sh under the offscreen platform.
//
//   stepvane_screenshots OUTPUT_FOLDER [FONT_SCALE]
//
// FONT_SCALE (for example 1.5) enlarges the system font first, to check
// that no text is clipped with a larger font; QT_SCALE_FACTOR=2 checks a
// device pixel ratio of 2.
//
// The program's clock is the instrument's virtual time, so a run is never
// short of readings because the machine that makes the pictures is busy: a
// picture whose status bar says that periods went without a reading is a
// failure, not a picture.
//
// The simulated instrument has its own range errors, as the program's does,
// and the settings file it starts with holds the calibration that corrects
// them (the values of the manual's calibration page), so the curve reads
// right and the calibration dialog shows those values.
#include "analysis/transitiontime.h"
#include "core/mobrixtypes.h"
#include "core/monotonicclock.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "data/settingskeys.h"
#include "graph/plotcanvas.h"
#include "instrument/sim/simulatedinstrument.h"
#include "print/reportdialog.h"
#include "print/reportprinter.h"
#include "ui/aboutbox.h"
#include "ui/application.h"
#include "ui/calibrationdialog.h"
#include "ui/graphcolorsdialog.h"
#include "ui/hardwaresetupdialog.h"
#include "ui/helpwindow.h"
#include "ui/platformservices.h"
#include "ui/prompts.h"
#include "ui/mainwindow.h"
#include "support/windowcontrols.h"
#include "ui/datatextdialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

bool save(QWidget& window, const QString& folder, const char* name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QLatin1String(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The simulated instrument's time as the program's clock.
struct InstrumentClock final : MonotonicClock {
    const SimulatedInstrument& instrument;
    explicit InstrumentClock(const SimulatedInstrument& sim) : instrument(sim) {}
    qint64 milliseconds() const override { return qint64(instrument.seconds() * 1000.0); }
};

// A picture of the main window must not show a run with gaps: its status
// bar would say so, and the curve would have kinks.
bool savedWithoutGaps(MainWindow& w, const QString& folder, const char* name)
{
    QCoreApplication::processEvents();
    const QString said = w.statusBar()->currentMessage();
    if (said.contains(QLatin1String("without a reading"))) {
        std::fprintf(stderr, "%s: the run missed periods: %s\n", name, qPrintable(said));
        return false;
    }
    return save(w, folder, name);
}

// The real prompts, except that nothing may wait for an answer: a dialog of
// the program is shown, prepared, grabbed and closed again (as by its
// Cancel), and a message box is written on standard error and counts as a
// failure.
class ScreenshotPrompts final : public QtPrompts {
public:
    explicit ScreenshotPrompts(QString folder) : folder_(std::move(folder)) {}

    // The next dialog shown: `prepare` runs once it is visible, then it is
    // saved as `name`.
    void nextDialog(const char* name, std::function<void(QDialog&)> prepare = {})
    {
        name_ = name;
        prepare_ = std::move(prepare);
    }

    int execDialog(QDialog& dialog) override
    {
        if (!name_) {
            std::fprintf(stderr, "unexpected dialog %s\n", qPrintable(dialog.windowTitle()));
            ok_ = false;
            return QDialog::Rejected;
        }
        dialog.show();
        QCoreApplication::processEvents();
        if (prepare_)
            prepare_(dialog);
        ok_ = save(dialog, folder_, name_) && ok_;
        dialog.hide();
        name_ = nullptr;
        prepare_ = {};
        return QDialog::Rejected;
    }

    void error(const QString& title, const QString& text) override { unexpected(title, text); }
    // The unsaved-data question is expected once the pictures are made: the
    // points measured for them are not kept.
    void discardUnsavedPoints() { discard_ = true; }
    Answer warningYesNoCancel(const QString& title, const QString& text) override
    {
        if (discard_ && text == QStringLiteral("Data not saved. Save?"))
            return Answer::No;
        unexpected(title, text);
        return Answer::Cancel;
    }
    Answer questionYesNo(const QString& title, const QString& text) override
    {
        unexpected(title, text);
        return Answer::No;
    }

    bool ok() const { return ok_; }

private:
    void unexpected(const QString& title, const QString& text)
    {
        std::fprintf(stderr, "unexpected message %s: %s\n", qPrintable(title), qPrintable(text));
        ok_ = false;
    }

    QString folder_;
    const char* name_ = nullptr;
    std::function<void(QDialog&)> prepare_;
    bool ok_ = true;
    bool discard_ = false;
};

// The print dialog's printer: an A4 laser printer at 600 dpi, whatever
// queues the machine that makes the pictures has. Nothing is printed.
class PicturePrinter final : public ReportPrinter {
public:
    QString printerName() const override { return QStringLiteral("Laser"); }
    QStringList printers() const override { return {QStringLiteral("Laser")}; }
    void choosePrinter(const QString&) override {}
    bool isLandscape() const override { return landscape_; }
    void setLandscape(bool landscape) override { landscape_ = landscape; }
    PageMetrics metrics() const override
    {
        // 210 × 297 mm, 4.2 mm unprintable at each edge.
        PageMetrics m{4961, 7016, 4861, 6916, 600, 600};
        if (landscape_) {
            std::swap(m.paperWidth, m.paperHeight);
            std::swap(m.pageWidth, m.pageHeight);
        }
        return m;
    }
    void setOutputFileName(const QString&) override {}
    bool print(const QString&, const std::function<void(QPainter&)>&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("the pictures print nothing");
        return false;
    }
    QPrinter* setupTarget() override { return nullptr; }
    void refresh() override {}

private:
    bool landscape_ = false;
};

// The settings file of a calibrated instrument: Zero and Factor of every
// range are the simulated instrument's own errors.
bool writeCalibratedSettings(const QString& folder, const RangeErrors& errors)
{
    CalibrationSettings calibration;
    for (std::size_t i = 0; i < errors.potential.size(); ++i) {
        calibration.potentialZeros[i] = QString::number(errors.potential[i].zeroCodes);
        calibration.potentialFactors[i] = QString::number(errors.potential[i].gain);
    }
    for (std::size_t i = 0; i < errors.current.size(); ++i) {
        calibration.currentZeros[i] = QString::number(errors.current[i].zeroCodes);
        calibration.currentFactors[i] = QString::number(errors.current[i].gain);
    }
    IniFile ini(QDir(folder).filePath(settingskeys::FileName));
    calibration.write(ini);
    QString error;
    if (!ini.save(&error)) {
        std::fprintf(stderr, "cannot write the settings: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Pixel column of time `seconds` on the main window's time axis.
int columnOf(MainWindow& w, double seconds)
{
    const AxisState& axes = w.axes();
    return int((seconds - axes.timeMin) / (axes.timeMax - axes.timeMin) *
               (controls(w).plotCanvas->width() - 1));
}

// The main window before and after the manual's first run, then zoomed
// onto its transition with the point there picked.
bool mainWindowPictures(MainWindow& w, const QString& out)
{
    controls(w).currentEdit->setText(QStringLiteral("100"));
    controls(w).descriptionMemo->setPlainText(QStringLiteral("Simulated cell, 100 nA"));
    w.drawGraph();
    bool ok = savedWithoutGaps(w, out, "mainwindow.png");

    controls(w).stopAtAxisEndAction->setChecked(true);
    w.onRunClicked();
    for (int tick = 0; tick < 5000 && w.runInProgress(); ++tick) {
        w.engine().stepAcquisition();
        w.refreshTick();
    }
    w.drawGraph();
    ok = savedWithoutGaps(w, out, "mainwindow-run.png") && ok;
    std::printf("  analysis: %s\n", qPrintable(controls(w).analysisPanel->text()));

    // Zoom onto the transition with the right button, then pick the point
    // at the transition time with the left one.
    const TransitionAnalysis transition = findTransitions(w.curveSnapshot());
    const double tau = transition.outcome == TransitionOutcome::Found ? transition.first()->time : 45.0;
    const int bottom = controls(w).plotCanvas->height() - 1;
    w.plotMousePress(Qt::RightButton, Qt::NoModifier, columnOf(w, tau - 15), 0);
    w.plotMouseMove(Qt::NoModifier, columnOf(w, tau + 15), bottom);
    w.plotMouseRelease(Qt::RightButton, Qt::NoModifier, columnOf(w, tau + 15), bottom);
    w.redrawTick();
    w.plotMousePress(Qt::LeftButton, Qt::NoModifier, columnOf(w, tau), bottom / 2);
    ok = savedWithoutGaps(w, out, "mainwindow-zoom.png") && ok;
    std::printf("  point %s: %s\n", qPrintable(controls(w).pointCountPanel->text()),
                qPrintable(controls(w).analysisPanel->text()));
    w.plotDoubleClick();
    w.redrawTick();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [FONT_SCALE]\n", argv[0]);
        return 2;
    }
    if (argc == 3) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * QByteArray(argv[2]).toDouble());
        QApplication::setFont(font);
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QApplication::setWindowIcon(programIcon());

    // 100 µs per port access keeps a 100 s run short to compute.
    SimulatedInstrument::Options options;
    options.accessSeconds = 10e-6;
    options.rangeErrors = RangeErrors::documented();
    SimulatedInstrument instrument(options);
    QTemporaryDir settings;
    if (!writeCalibratedSettings(settings.path(), options.rangeErrors))
        return 1;
    ScreenshotPrompts prompts(out);
    DesktopServices desktop(QStringLiteral(STEPVANE_MANUAL_DIR));
    ApplicationSetup setup;
    setup.settingsFolder = settings.path();
    setup.port = &instrument;
    setup.pacedAcquisition = true;
    InstrumentClock clock(instrument);
    setup.clock = &clock;
    setup.prompts = &prompts;
    setup.platform = &desktop;
    PicturePrinter printer;
    setup.printer = &printer;
    StepvaneApplication program(setup);
    MainWindow& w = program.mainWindow();
    prompts.setParent(&w);
    w.resize(759, 525);
    w.show();
    QCoreApplication::processEvents();

    bool ok = mainWindowPictures(w, out);

    prompts.nextDialog("viewdata.png");
    w.showDataText();
    prompts.nextDialog("graphcolors.png");
    w.showGraphSetup();
    prompts.nextDialog("printreport.png");
    w.printReport();
    prompts.nextDialog("hardwaresetup.png", [&](QDialog&) { program.hardwareSetup().probeTick(); });
    w.showHardwareSetup();

    // The calibration check of the manual: the 10 kΩ calibration load in
    // place of the cell, "10 uA" with 10 uA out, read on "0.5 V".
    CellParameters load;
    load.load = 10e3;
    instrument.cell() = CellModel(load);
    prompts.nextDialog("calibration.png", [&](QDialog&) {
        CalibrationDialog& c = program.calibration();
        controls(c).potentialRangeBox->setCurrentIndex(2);
        c.potentialRangeChanged();
        controls(c).currentRangeBox->setCurrentIndex(2);
        c.currentRangeChanged();
        controls(c).outputCurrentEdit->setText(QStringLiteral("10"));
        c.readoutTick();
    });
    w.showCalibration();

    program.aboutBox().show();
    ok = save(program.aboutBox(), out, "about.png") && ok;
    program.aboutBox().hide();

    desktop.openHelp(QStringLiteral("calibration.html"));
    desktop.helpWindow()->resize(720, 560);
    ok = save(*desktop.helpWindow(), out, "help.png") && ok;
    desktop.helpWindow()->close();

    prompts.discardUnsavedPoints();
    w.close();
    return ok && prompts.ok() ? 0 : 1;
}
