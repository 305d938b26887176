// The main window: measurement parameters on the left, the graph with its
// status panels and the description on the right, menus, tool bar and
// status bar. Handlers read controls, call plain code and write controls;
// the computing lives in core/, graph/, data/ and instrument/.
#pragma once

#include "analysis/analysistext.h"
#include "analysis/transitiontime.h"
#include "core/curvesnapshot.h"
#include "core/dampedcheckpoints.h"
#include "core/datapoint.h"
#include "core/fieldtexts.h"
#include "core/graphoverlay.h"
#include "core/measurementrun.h"
#include "core/runcontroller.h"
#include "data/measurementdocument.h"
#include "data/programsettings.h"
#include "data/runjournal.h"
#include "engine/runengine.h"
#include "engine/runfields.h"
#include "data/settingskeys.h"
#include "core/axisscaling.h"
#include "graph/examinestate.h"
#include "graph/graphpainter.h"
#include "graph/gridlabels.h"
#include "graph/zoomcursor.h"
#include "instrument/instrument.h"
#include "instrument/portdriver.h"
#include "filehandover.h"
#include "mainwindowcontext.h"
#include "mainwindowwidgets.h"
#include "recentfilesmenu.h"
#include "reportcommands.h"

#include <QMainWindow>
#include <QStringList>
#include <QFont>
#include <QImage>
#include <array>
#include <memory>
#include <vector>

class QDialog;
class GraphColorsDialog;
class LoadWindow;
class SandPlotWindow;
class AnalysisResultsWindow;
class DataTextDialog;
class IniFile;
class HardwareSetupDialog;
class CalibrationDialog;
struct PemReadResult;
class ReportDialog;
class PrintingWindow;

class MainWindow : public QMainWindow, private MainWindowWidgets {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h), everyone else through
    // the methods below.
    using Controls = MainWindowWidgets;
    friend struct ControlsAccess;

public:
    explicit MainWindow(const MainWindowContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- What the window holds, for reading (tests, the other windows) ----
    const MeasurementDocument& document() const { return engine_.document(); }
    // The run engine: the instrument, the measurement, the journal, a run.
    RunEngine& engine() { return engine_; }
    const ExamineState& examining() const { return examine_; }
    const AxisState& axes() const { return axes_; }
    double currentValue() const { return currentValue_; }
    DampingWeights damping() const { return damping_; }
    // The curve as the window shows it now (mainwindow.cpp): the stored points,
    // the axis state as applyAxisFields last left it, the damping of the last full
    // redraw and the selected unit texts. The file writer, the text view, the
    // analyses, the graph and the report all take the curve from here.
    CurveSnapshot curveSnapshot() const;
    int analysisMode() const { return analysisMode_; }
    TransitionMethod transitionMethod() const { return transitionMethod_; }
    // The graph colours 0x00BBGGRR as the "Graph setup" settings hold them.
    const GraphSetupSettings& graphColors() const { return colors_; }
    // The files last opened or saved, most recent first (File, Recent files).
    const QStringList& recentFiles() const { return recentMenu_.files().files; }
    // The "Page setup" settings as they stand (report dialog and printer included).
    PageSettings pageSetup() const { return reports_.pageSetup(); }
    const QFont& printFont() const { return reports_.printFont(); }
    // The port-access driver; none once the window has closed.
    const PortDriver* portDriver() const { return engine_.portDriver(); }

    // Shows `points` as the measurement (unsaved), as a file read would
    // show them with the fields as they stand, and redraws.
    void loadPoints(std::vector<DataPoint> points);

    // ---- What other code calls: the assembly (application.cpp), main.cpp,
    // the report's commands, and the tests and tools that drive the window
    // as its user would. The rest is the window's own.
    // Printing (mainwindow_print.cpp)
    void printReport();
    void printerSetup();

    // Settings and document (mainwindow_document.cpp)
    void firstActivation();
    // The program is told to end (SIGTERM, SIGHUP, SIGINT): no questions.
    void endBySignal();
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult save();
    // What became of a file to open: opened, refused (`reason` says why, as
    // the error box does, without the file's name) or cancelled by the user.
    struct OpenResult {
        enum class Kind { Opened, Refused, Cancelled } kind = Kind::Opened;
        QString reason;
    };
    // Opens `path` as Open does once its dialog has named the file: from the
    // command line at start, and from the list of recent files. `decided`,
    // when given, hears the result as soon as it is known, before any
    // message that tells the user.
    OpenResult openFile(const QString& path, const std::function<void(const OpenResult&)>& decided = {});
    // Files a second start handed over: the window comes to the front and
    // opens them in turn as Open would, once no modal question is open, and
    // answers through `reply` what became of each.
    void openHandedOverFiles(const QStringList& files, const HandOverReply& reply = {});

    // axes_, current, period (mainwindow.cpp)
    void applyAxisFields();
    void applyPeriodField();
    void chooseConductanceGraph();

    // Measurement run and instrument (mainwindow_run.cpp)
    void onRunClicked();
    void onStopClicked();
    // The run's refresh: draws what the acquisition measured since the last.
    void refreshTick();
    bool runInProgress() const;

    // Graph (mainwindow_graph.cpp)
    void redrawTick();
    void drawGraph();

    // Zoom, point cursor, text view, graph colours (mainwindow_zoom.cpp)
    void plotMousePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void plotMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void plotMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void plotDoubleClick();
    void showDataText();
    void showGraphSetup();

    // Analysis result (mainwindow_analysis.cpp): the text for analysisPanel at
    // the picked point `index` (slope or conductance there, by the analysis
    // choice).
    QString analysisTextAt(qint32 index) const;

    // Run journal (mainwindow_journal.cpp): the points of a run are kept in a
    // file as they come, until they are saved or discarded, and offered back
    // at the next start when the program ended without either.
    void recoverJournal();

    // The settings file in use: the one place that names it.
    QString settingsFilePath() const;
    const MainWindowContext& context() const { return context_; }

    // The windows created after this one, handed over by the assembly.
    void setAboutBox(QDialog* about) { aboutBox_ = about; }
    void setPrintWindows(ReportDialog* printRep, PrintingWindow* printBox)
    {
        reports_.setWindows(printRep, printBox);
    }

    // From here on the instrument operations read the configuration from the
    // hardware setup's lists and the calibration from the calibration's texts.
    void setHardwareDialogs(HardwareSetupDialog* setup, CalibrationDialog* calibration);

    // Setup menu (mainwindow_hardware.cpp)
    void showHardwareSetup();
    void showCalibration();
    // The instrument has never been calibrated: the status bar says that its
    // readings are off and offers the manual's calibration page.
    void sayUncalibrated();

    void setViewDataWindow(DataTextDialog* window) { viewData_ = window; }
    void setGraphColorsDialog(GraphColorsDialog* dialog) { graphColors_ = dialog; }
    // The "Data loading" window Open shows when a read takes longer than
    // `delayMs` milliseconds of the window's clock.
    void setLoadWindow(LoadWindow* window, qint64 delayMs = 500)
    {
        loadWindow_ = window;
        loadWindowDelayMs_ = delayMs;
    }

signals:
    // Started without its port, the user chose the simulated instrument
    // offered in the status bar; the assembly starts the program again on it.
    void simulatorRequested();

private:
    // ---- Handlers and steps that only the window's own code calls ----
    // The framed graph as it stands on screen, axis texts included: what
    // Edit, Copy puts on the clipboard when the graph has the focus.
    QImage graphImage() const;
    void exportGraph();
    // Opens the Sand plot window (not modal; one, kept while this window lives).
    void showSandPlot();
    void showAnalysisResults();
    // Settings and document (mainwindow_document.cpp)
    void readStartSettings();
    void closeWindow();
    void openWithDialog();
    void newMeasurement();
    void exitProgram();
    // "Data not saved. Save?" when points await saving; false: the command
    // ends. `preface`, when given, stands before the question (what else
    // the command does, such as stopping a run).
    bool confirmUnsavedData(const QString& preface = QString());
    void applyCurrentField();
    // The current field committed (Return, focus leaving it, a unit chosen):
    // during a run at constant current the current goes out now.
    void applyTypedCurrent();
    void showChanges(const AppliedRecord& changes);
    void showHelpIndex();
    void showAbout();
    void stopAtAxisEndToggled();
    void chooseAnalysis(int mode);
    // Graph (mainwindow_graph.cpp)
    void redraw();
    void paintGraphFrame(QPainter& painter);
    void drawPoint(double time, double current, double potential);
    // Called once the cursor has picked a point and the panels show it.
    void showPickedPoint(const PointPick& pick);
    // Analysis result (mainwindow_analysis.cpp)
    // analysisPanel gets the chosen analysis over the time axis; empty while a run
    // is in progress. Called after Stop, after each full redraw (Open, zoom,
    // unzoom) and when the analysis choice changes.
    void showAnalysis(const CurveAnalysis* made = nullptr);

    // ---- Fields ----
    MainWindowContext context_;
    RunEngine engine_;              // Points, PointCount, Period, DataSaved, file name, the run
    double panelTime_ = 0;          // run time of the point the panels last showed (s)
    ExamineState examine_;          // zoom frame, UnzoomTexts, cursor, picked point
    QList<GridLabel> gridLabels_;   // grid values beside the plot, in graphPanel's coordinates
    AxisState axes_;                // TimeMin .. PotDecimals
    double currentValue_ = 0.0;     // A
    double committedCurrent_ = 0.0; // A: the current the run was last given
    // A notice of the run (a step ended at its first reading) shown before
    // the program's status until this run time (s).
    QString runNotice_;
    double runNoticeUntil_ = 0;
    DampingWeights damping_; // of the damping field, as the last full redraw took it
    CurveState curve_;       // FilterState, LastX, LastY, PenUp
    int analysisMode_ = 0;
    TransitionMethod transitionMethod_ = TransitionMethod::Steepest;
    // What a picked point's result needs of the whole curve (the damped
    // curve's checkpoints, the rest potentials), built by showAnalysis after
    // each full redraw (mainwindow_analysis.cpp).
    PickContext pickContext_;
    bool activated_ = false;
    GraphSetupSettings colors_; // ColorGBkg, ColorCLine, ColorFLine, ColorPLine: 0x00BBGGRR
    RecentFilesMenu recentMenu_;
    // The report's dialog, its "Page setup", the printer and the export.
    ReportCommands reports_{*context_.prompts, *context_.printer};

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool handleKey(int key);
    void updateAxisTexts();
    ProgramUnits programUnits() const;
    RunFields runFields() const;
    ParsedProgram runProgram() const;
    // The current panel's one form: `amperes` in the chosen unit, four
    // significant digits without trailing zeros (during a run, for a picked
    // point and in the status bar alike).
    QString currentText(double amperes) const;
    void growTimeAxis();
    void showRunStarted();
    void showDelivery(const RunDelivery& delivery);
    void showRunEnded(const RunEnd& end);
    // A journal's error message, when there is one, to the user.
    void reportJournal(const QString& message);
    void showPointInPanels(const DataPoint& point, qint32 index);
    SandPlotWindow* sandPlotForm_ = nullptr;
    AnalysisResultsWindow* analysisResults_ = nullptr; // made when first opened
    QString analysisDetails_;                          // the whole result, as showAnalysis last made it
    void applyAnalysisMode(int mode);
    // What the analysis choice draws over the curve after a full redraw.
    void drawAnalysisOverlay(QImage& image, const CurveSnapshot& curve, const CurveAnalysis& analysis);
    // The chosen analysis of the curve (analyseCurve with the run's program);
    // empty during a run.
    CurveAnalysis curveAnalysis(const CurveSnapshot& curve) const;
    void connectTransitionMethodItems();
    void applyTransitionMethod(TransitionMethod method);
    void applyPemHeader(const PemReadResult& file);
    // `recovered`: the file is a journal taken back, its points unsaved.
    void applyPemFile(PemReadResult& file, bool recovered = false);
    void showPointCount();
    PemWriteInput pemWriteInput();
    bool unzoomAxisTexts();
    void writeSettings(IniFile& ini);
    QStringList closeDown();
    static const MainWindowContext& requiredContext(const MainWindowContext& context);
    // Run and Run on the menu, Stop and Stop on the menu.
    void setRunControls(bool running);
    ReportContent reportContent();
    void setSetupCommandsForRun(bool running); // mainwindow_hardware.cpp
    void connectHandlers();
    void connectFieldHandlers();
    void connectExamineHandlers(); // mainwindow_zoom.cpp
    void showZoomReadout(int x, int y);
    enum class EditOp { Cut, Copy, Paste };
    void editCommand(EditOp op);

    QDialog* aboutBox_ = nullptr;
    LoadWindow* loadWindow_ = nullptr;
    qint64 loadWindowDelayMs_ = 500;
    HardwareSetupDialog* detSet_ = nullptr;
    CalibrationDialog* calibration_ = nullptr;
    DataTextDialog* viewData_ = nullptr;
    GraphColorsDialog* graphColors_ = nullptr;
    bool closing_ = false;
    struct HandedOverFile {
        QString path;
        HandOverReply reply;
        qsizetype index = 0; // in the list the second start named
    };
    QList<HandedOverFile> handedOverFiles_; // waiting for the open modal question to close
    void openWaitingFiles();
};
