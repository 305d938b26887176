// The main window's controls, menus and tool bar: what they are and how
// they are laid out. Layout only; the window (sdimain.h) gives them their
// behaviour. Each control's objectName is its member name.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "analysis/transitiontime.h"

#include <array>

#include <QSize>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QWidget;
class PaintBox;
class PlotCanvas;

// The main window's least size by its design: 508 pixels high (a width of 0:
// what its layout needs). A screen with less room lowers it (windowplacement.h).
inline const QSize MainWindowDesignMinimum(0, 508);

// A memo that refuses a paste or a drop of a line longer than it takes, or
// of more lines than it may hold: laying out a line of megabytes would stop
// the window for many seconds. `refused` hears why nothing was inserted.
class TextMemo : public QPlainTextEdit {
public:
    TextMemo(qsizetype maxLineLength, qsizetype maxLines, QWidget* parent);
    std::function<void(const QString&)> refused;

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    qsizetype maxLineLength_;
    qsizetype maxLines_;
};

struct MainWindowWidgets {
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;   // period and damping
    QGroupBox* GroupBox2 = nullptr;   // axes
    QGroupBox* GroupBox3 = nullptr;   // current and program
    QGroupBox* GroupBox4 = nullptr;   // working mode
    QLabel* Label1 = nullptr;         // "Period"
    QLabel* Label2 = nullptr;         // "Damping"
    QLabel* Label3 = nullptr;         // "Potential axis"
    QLabel* Label4 = nullptr;         // "Time axis"
    QLabel* Label10 = nullptr;        // "Current"
    QLabel* Label11 = nullptr;        // "Working mode"
    QLineEdit* Edit2 = nullptr;       // potential minimum
    QLineEdit* Edit3 = nullptr;       // potential maximum
    QLineEdit* Edit4 = nullptr;       // time minimum
    QLineEdit* Edit5 = nullptr;       // time maximum
    QLineEdit* Edit6 = nullptr;       // period
    QLineEdit* Edit7 = nullptr;       // damping
    QLineEdit* Edit8 = nullptr;       // current
    QComboBox* ComboBox1 = nullptr;   // potential unit
    QComboBox* ComboBox2 = nullptr;   // time unit
    QComboBox* ComboBox3 = nullptr;   // period unit
    QComboBox* ComboBox4 = nullptr;   // damping unit
    QComboBox* ComboBox5 = nullptr;   // working mode
    QComboBox* ComboBox6 = nullptr;   // current unit
    TextMemo* Memo1 = nullptr;        // description of the experiment
    TextMemo* Memo2 = nullptr;        // current program
    QLabel* Panel3 = nullptr;         // number of point
    QLabel* Panel4 = nullptr;         // analysis result
    QLabel* Panel5 = nullptr;         // status
    QLabel* Panel6 = nullptr;         // time
    QLabel* Panel7 = nullptr;         // current
    QLabel* Panel8 = nullptr;         // potential
    PaintBox* PaintBox1 = nullptr;    // frame around the plot
    PlotCanvas* PaintBox2 = nullptr;  // the plot
    QLabel* Label5 = nullptr;         // potential maximum
    QLabel* Label6 = nullptr;         // potential minimum
    QLabel* Label7 = nullptr;         // time minimum
    QLabel* Label8 = nullptr;         // time maximum
    QLabel* Label9 = nullptr;         // "0" marker of the zero line
    QLabel* PotentialTitle = nullptr; // "Potential / mV" above the plot
    QLabel* TimeTitle = nullptr;      // "Time / s"
    QPushButton* BitBtn1 = nullptr;   // Run
    QPushButton* BitBtn3 = nullptr;   // Stop
    QTimer* Timer1 = nullptr;         // a run's refresh, 40 ms: the points measured, drawn
    QTimer* Timer2 = nullptr;         // coalesced redraw, 100 ms one-shot

    // Actions and menu items.
    QAction* FileNew1 = nullptr;
    QAction* FileOpen1 = nullptr;
    QAction* FileSave1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* SandPlot1 = nullptr;        // File, Sand plot: several measurements' τ against their currents
    QAction* AnalysisResults1 = nullptr; // Options, Analysis results: the whole result in a window
    QAction* ExportGraph1 = nullptr;     // File, Export graph: the graph as a PNG or SVG image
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
    // Options: how the slope analysis places τ, radio items in
    // TransitionMethod order (objectNames transitionSteepest,
    // transitionTangents, transitionHalfHeight).
    std::array<QAction*, TransitionMethodCount> transitionMethodItems{};
    QAction* Graphsetup1 = nullptr;
    QAction* Hardwaresetup1 = nullptr;
    QAction* Calibration1 = nullptr;
    QAction* Helpindex1 = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Recentfiles1 = nullptr; // File, Recent files: the last files opened or saved
    QMenu* Edit1 = nullptr;
    QMenu* Work1 = nullptr;
    QMenu* Options1 = nullptr;
    QMenu* Setup1 = nullptr;
    QMenu* Help1 = nullptr;

    // Makes every control, menu and the tool bar on `window`, and lays them out.
    void build(QMainWindow& window);

private:
    void buildActions(QMainWindow& window);
    void buildControls(QMainWindow& window);
    void addTransitionMethodItems(QMainWindow& window);
};
