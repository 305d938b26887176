// The main window: measurement parameters on the left, the graph with its
// status panels and the description on the right, menus, tool bar and
// status bar. Handlers read controls, call plain code and write controls;
// the computing lives in core/, graph/, data/ and instrument/.
#pragma once

#include "core/datapoint.h"
#include "graph/axisscaling.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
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

// What the window is given by the application assembly.
struct MainWindowContext {
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
    QString programFolder; // folder of the settings and help files, with its final separator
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
    AxisState Axes;             // TimeMin .. PotDecimals
    double CurrentValue = 0.0;  // A
    bool DataSaved = true;

    // ---- Published methods and handlers ----
    void XYFactors();
    void SetCurrent();
    void Memo2Change();
    void ComboBox5Change();
    void Helpindex1Click();
    void HelpAbout1Execute();

    // Help file of the program's folder.
    QString helpFilePath() const;

    // The windows created after this one, handed over by the assembly.
    void setAboutBox(QDialog* about) { aboutBox_ = about; }

private:
    void buildControls();   // sdimain_layout.cpp
    void buildActions();    // sdimain_layout.cpp
    void connectHandlers();
    enum class EditOp { Cut, Copy, Paste };
    void editCommand(EditOp op);

    MainWindowContext context_;
    QDialog* aboutBox_ = nullptr;
};
