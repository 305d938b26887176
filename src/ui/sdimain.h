// The main window: measurement parameters on the left, the graph with its
// status panels and the description on the right, menus, tool bar and
// status bar. Handlers read controls, call plain code and write controls;
// the computing lives in core/, graph/, data/ and instrument/.
#pragma once

#include "analysis/analysistext.h"
#include "core/datapoint.h"
#include "core/measurementrun.h"
#include "data/runjournal.h"
#include "graph/axisscaling.h"
#include "graph/graphpainter.h"
#include "instrument/instrument.h"
#include "instrument/tvicport.h"

#include <QMainWindow>
#include <QStringList>
#include <QFont>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolBar;
class PaintBox;
class PlotCanvas;
class Prompts;
class PlatformServices;
class IniFile;
struct PemReadResult;

// Report settings held for the print dialog: margin texts in cm, the grid
// box and the printer's orientation.
struct PageSetupHolder {
    QString left = QStringLiteral("2.0"), top = QStringLiteral("2.0");
    QString right = QStringLiteral("2.0"), bottom = QStringLiteral("2.0");
    bool printGrid = true;
    bool landscape = false;
};

// What the window is given by the application assembly.
struct MainWindowContext {
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
    QString programFolder; // folder of the settings and help files, with its final separator
    PortIo* port = nullptr; // the port backend behind the port-access driver
    // Read live by the instrument operations; the hardware setup and
    // calibration dialogs edit them.
    StoredHardwareSelection* hardwareSelection = nullptr;
    StoredCalibration* calibration = nullptr;
    const MonotonicClock* clock = nullptr;
    PageSetupHolder* pageSetup = nullptr;
};

class TSDIAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TSDIAppForm(const MainWindowContext& context, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    // ---- Controls (objectName = member name) ----
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QGroupBox* GroupBox1 = nullptr; // period and damping
    QGroupBox* GroupBox2 = nullptr; // axes
    QGroupBox* GroupBox3 = nullptr; // current and program
    QGroupBox* GroupBox4 = nullptr; // working mode
    QLabel* Label1 = nullptr;       // "Period"
    QLabel* Label2 = nullptr;       // "Damping"
    QLabel* Label3 = nullptr;       // "Potential axis"
    QLabel* Label4 = nullptr;       // "Time axis"
    QLabel* Label10 = nullptr;      // "Current"
    QLabel* Label11 = nullptr;      // "Working mode"
    QLineEdit* Edit2 = nullptr;     // potential minimum
    QLineEdit* Edit3 = nullptr;     // potential maximum
    QLineEdit* Edit4 = nullptr;     // time minimum
    QLineEdit* Edit5 = nullptr;     // time maximum
    QLineEdit* Edit6 = nullptr;     // period
    QLineEdit* Edit7 = nullptr;     // damping
    QLineEdit* Edit8 = nullptr;     // current
    QComboBox* ComboBox1 = nullptr; // potential unit
    QComboBox* ComboBox2 = nullptr; // time unit
    QComboBox* ComboBox3 = nullptr; // period unit
    QComboBox* ComboBox4 = nullptr; // damping unit
    QComboBox* ComboBox5 = nullptr; // working mode
    QComboBox* ComboBox6 = nullptr; // current unit
    QPlainTextEdit* Memo1 = nullptr; // description of the experiment
    QPlainTextEdit* Memo2 = nullptr; // current program
    QLabel* Panel3 = nullptr;        // number of point
    QLabel* Panel4 = nullptr;        // analysis result
    QLabel* Panel5 = nullptr;        // status
    QLabel* Panel6 = nullptr;        // time
    QLabel* Panel7 = nullptr;        // current
    QLabel* Panel8 = nullptr;        // potential
    PaintBox* PaintBox1 = nullptr;   // frame around the plot
    PlotCanvas* PaintBox2 = nullptr; // the plot
    QLabel* Label5 = nullptr;        // potential maximum
    QLabel* Label6 = nullptr;        // potential minimum
    QLabel* Label7 = nullptr;        // time minimum
    QLabel* Label8 = nullptr;        // time maximum
    QLabel* Label9 = nullptr;        // "0" marker of the zero line
    QPushButton* BitBtn1 = nullptr;  // Run
    QPushButton* BitBtn3 = nullptr;  // Stop
    QTimer* Timer1 = nullptr;        // acquisition, 110 ms
    QTimer* Timer2 = nullptr;        // coalesced redraw, 100 ms one-shot

    // Actions and menu items.
    QAction* FileNew1 = nullptr;
    QAction* FileOpen1 = nullptr;
    QAction* FileSave1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* HelpAbout1 = nullptr;
    QAction* Printersetup1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* ToolButton8 = nullptr; // Print on the tool bar
    QAction* Viewdatatext1 = nullptr;
    QAction* Run1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* StopIfMaxTime = nullptr;
    QAction* Slopeanalysis1 = nullptr;
    QAction* Conductanceanalysis1 = nullptr;
    QAction* Conductancegraph1 = nullptr;
    QAction* Graphsetup1 = nullptr;
    QAction* Hardwaresetup1 = nullptr;
    QAction* Calibration1 = nullptr;
    QAction* Helpindex1 = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Work1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* Setup1 = nullptr;
    QMenu* Help1 = nullptr;

    // ---- Fields ----
    AxisState Axes;               // TimeMin .. PotDecimals
    MeasurementStore Measurement; // Points, PointCount, PointCapacity, Period, sums
    double CurrentValue = 0.0;    // A
    bool DataSaved = true;
    double Damping = 0.0;           // weight of the previous damped value, 0..1
    double DampingComplement = 1.0; // 1 - Damping
    CurveState Curve;               // FilterState, LastX, LastY, PenUp
    bool CursorShown = false;
    bool Zooming = false;
    bool Zoomed = false;
    std::array<QString, 4> UnzoomTexts; // Edit4, Edit5, Edit2, Edit3 before the first zoom
    QString SavedStatus;
    int AnalysisMode = 0;
    bool Activated = false;
    // Colours 0x00BBGGRR.
    int ColorGBkg = 16777215, ColorCLine = 16711680, ColorFLine = 16777215, ColorPLine = 8355711;
    // Report settings.
    int FrameColor = 0, FrameWidth = 1, LineColor = 0, LineWidth = 1;
    QFont PrintFont;
    int PrintFontColor = 0;
    int PrintCharacterSet = 0;
    QString InitialDir;    // start folder of the file dialogs, from the settings
    QString SaveFileName;  // the name last confirmed in the save dialog
    std::unique_ptr<TVicPort> PortDriver;
    std::unique_ptr<InstrumentOps> Instrument;

    // ---- Published methods and handlers ----
    // Settings and document (sdimain_document.cpp)
    void FormCreate();
    void FormActivate();
    void FormClose();
    enum class SaveResult { Saved, Cancelled, Failed };
    SaveResult FileSave1Execute();
    void FileOpen1Execute();
    void FileNew1Execute();
    void FileExit1Execute();
    // "Data not saved. Save?" when points await saving; false: the command ends.
    bool ConfirmUnsavedData();

    // Axes, current, period (sdimain.cpp)
    void XYFactors();
    void SetCurrent();
    void SetPeriod();
    void Memo2Change();
    void ComboBox5Change();
    void Helpindex1Click();
    void HelpAbout1Execute();
    void StopIfMaxTimeClick();
    void Slopeanalysis1Click();
    void Conductanceanalysis1Click();
    void Conductancegraph1Click();

    // Measurement run and instrument (sdimain_run.cpp)
    void BitBtn1Click();
    void Run1Click() { BitBtn1Click(); }
    void BitBtn3Click();
    void Stop1Click() { BitBtn3Click(); }
    void Timer1Timer();
    bool DeviceReady();
    void DeviceOn();
    void DeviceOff();
    double DeviceGetTime();
    double GetPotential();
    void SetPort(quint8 address, quint8 value);
    quint8 ReadPort(quint8 address);
    bool runInProgress() const;

    // Graph (sdimain_graph.cpp)
    void Redraw();
    void Timer2Timer();
    void PaintBox1Paint(QPainter& painter);
    void DrawGraph();
    void DrawPoint(double time, double current, double potential);

    // Analysis result (sdimain_analysis.cpp)
    // Panel4 gets the chosen analysis over the time axis; empty while a run
    // is in progress. Called after Stop, after each full redraw (Open, zoom,
    // unzoom) and when the analysis choice changes.
    void ShowAnalysis();
    // The text for Panel4 at the picked point `index` (slope or conductance
    // there, by the analysis choice).
    QString PointAnalysisText(qint32 index) const;
    // The stored points as the analyses see them, and the units they are shown in.
    CurveView analysisCurve() const;
    AnalysisUnits analysisUnits() const;

    // Run journal (sdimain_journal.cpp): the points of a run are kept in a
    // file as they come, until they are saved or discarded, and offered back
    // at the next start when the program ended without either.
    QString journalFilePath() const;
    void RecoverJournal();
    void journalRunStarted();
    void journalTick();
    void journalRunStopped();
    void journalSaved();
    void journalPointsReplaced();
    void journalDiscarded();
    void journalClosing();

    // Files beside the program.
    QString helpFilePath() const;
    QString settingsFilePath() const;
    const MainWindowContext& context() const { return context_; }

    // The windows created after this one, handed over by the assembly.
    void setAboutBox(QDialog* about) { aboutBox_ = about; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool FormKeyDown(int key);
    void showPointInPanels(const TDataPoint& point, qint32 index);
    void applyAnalysisMode(int mode);
    void applyPemHeader(const PemReadResult& file);
    void applyPemFile(const PemReadResult& file);
    PemWriteInput pemWriteInput();
    void reportJournalError(const QString& reason);
    void writeSettings(IniFile& ini);
    void buildControls();   // sdimain_layout.cpp
    void buildActions();    // sdimain_layout.cpp
    void connectHandlers();
    enum class EditOp { Cut, Copy, Paste };
    void editCommand(EditOp op);

    MainWindowContext context_;
    QDialog* aboutBox_ = nullptr;
    bool closing_ = false;
    // Stand-ins when the assembly hands none over.
    std::unique_ptr<PortIo> ownPort_;
    std::unique_ptr<StoredHardwareSelection> ownSelection_;
    std::unique_ptr<StoredCalibration> ownCalibration_;
    std::unique_ptr<MonotonicClock> ownClock_;
    std::unique_ptr<PageSetupHolder> ownPageSetup_;
    std::unique_ptr<RunJournal> journal_;
};
