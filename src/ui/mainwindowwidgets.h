// The main window's controls, menus and tool bar: what they are and how
// they are laid out. Layout only; the window (mainwindow.h) gives them their
// behaviour. Each control's objectName is its original name (Edit8 for
// currentEdit), the name files, settings and tests look it up by.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>

#include "analysis/transitiontime.h"
#include "core/axisscaling.h"
#include "core/fieldtexts.h"
#include "graph/examinestate.h"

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
class QScrollArea;
class QTimer;
class QToolBar;
class QWidget;
class AnchorLayout;
class PaintBox;
struct DocumentField;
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
    // The lines as the user sees them: none for an empty text; a final line
    // break starts an empty last line, so that lines -> memo -> lines keeps
    // a trailing empty line.
    QStringList lines() const;
    void setLines(const QStringList& lines);
    // Why the text cannot be a current program, told without copying it out
    // (a pasted program of a million lines, or megabytes of a data file on
    // one line); "" when it may be one.
    QString programRefusal() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    qsizetype maxLineLength_;
    qsizetype maxLines_;
};

// A one-line text of the status bar that gives way in a narrow window: cut,
// it ends in "…" (its tooltip then holds it whole), and it never holds the
// window wider than the rest of its controls.
class StatusNote : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct MainWindowWidgets {
    QToolBar* toolBar = nullptr;
    QScrollArea* contentScroll = nullptr; // the panels; scrolls when the window is smaller than they need
    QWidget* parameterPanel = nullptr;
    QWidget* graphPanel = nullptr;
    QGroupBox* periodGroup = nullptr;      // period and damping
    QGroupBox* axesGroup = nullptr;        // axes
    QGroupBox* currentGroup = nullptr;     // current and program
    QGroupBox* modeGroup = nullptr;        // working mode
    QLabel* periodLabel = nullptr;         // "Period"
    QLabel* dampingLabel = nullptr;        // "Damping"
    QLabel* potentialAxisLabel = nullptr;  // "Potential axis"
    QLabel* timeAxisLabel = nullptr;       // "Time axis"
    QLabel* currentLabel = nullptr;        // "Current"
    QLabel* modeLabel = nullptr;           // "Working mode"
    QLineEdit* potentialMinEdit = nullptr; // potential minimum
    QLineEdit* potentialMaxEdit = nullptr; // potential maximum
    QLineEdit* timeMinEdit = nullptr;      // time minimum
    QLineEdit* timeMaxEdit = nullptr;      // time maximum
    QLineEdit* periodEdit = nullptr;       // period
    QLineEdit* dampingEdit = nullptr;      // damping
    QLineEdit* currentEdit = nullptr;      // current
    QComboBox* potentialUnitBox = nullptr; // potential unit
    QComboBox* timeUnitBox = nullptr;      // time unit
    QComboBox* periodUnitBox = nullptr;    // period unit
    QComboBox* dampingUnitBox = nullptr;   // damping unit
    QComboBox* modeBox = nullptr;          // working mode
    QComboBox* currentUnitBox = nullptr;   // current unit
    TextMemo* descriptionMemo = nullptr;   // description of the experiment
    TextMemo* programMemo = nullptr;       // current program
    QLabel* pointCountPanel = nullptr;     // number of point
    QLabel* analysisPanel = nullptr;       // analysis result
    QLabel* runStatusPanel = nullptr;      // status
    QLabel* timePanel = nullptr;           // time
    QLabel* currentPanel = nullptr;        // current
    QLabel* potentialPanel = nullptr;      // potential
    PaintBox* graphFrame = nullptr;        // frame around the plot
    PlotCanvas* plotCanvas = nullptr;      // the plot
    QLabel* potentialMaxLabel = nullptr;   // potential maximum
    QLabel* potentialMinLabel = nullptr;   // potential minimum
    QLabel* timeMinLabel = nullptr;        // time minimum
    QLabel* timeMaxLabel = nullptr;        // time maximum
    QLabel* zeroLabel = nullptr;           // "0" marker of the zero line
    QLabel* potentialTitle = nullptr;      // "Potential / mV" above the plot
    QLabel* timeTitle = nullptr;           // "Time / s"
    QPushButton* runButton = nullptr;      // Run
    QPushButton* stopButton = nullptr;     // Stop
    QTimer* refreshTimer = nullptr;        // a run's refresh, 40 ms: the points measured, drawn
    QTimer* redrawTimer = nullptr;         // coalesced redraw, 100 ms one-shot

    // Actions and menu items.
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* sandPlotAction = nullptr; // File, Sand plot: several measurements' τ against their currents
    QAction* analysisResultsAction = nullptr; // Options, Analysis results: the whole result in a window
    QAction* exportGraphAction = nullptr;     // File, Export graph: the graph as a PNG or SVG image
    QAction* exitAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* printerSetupAction = nullptr;
    QAction* printAction = nullptr;
    QAction* printToolAction = nullptr; // Print on the tool bar
    QAction* viewDataTextAction = nullptr;
    QAction* runAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* stopAtAxisEndAction = nullptr;
    QAction* slopeAnalysisAction = nullptr;
    QAction* conductanceAnalysisAction = nullptr;
    QAction* conductanceGraphAction = nullptr;
    // Options: how the slope analysis places τ, radio items in
    // TransitionMethod order (objectNames transitionSteepest,
    // transitionTangents, transitionHalfHeight).
    std::array<QAction*, TransitionMethodCount> transitionMethodItems{};
    QAction* graphSetupAction = nullptr;
    QAction* hardwareSetupAction = nullptr;
    QAction* calibrationAction = nullptr;
    QAction* helpIndexAction = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* recentFilesMenu = nullptr; // File, Recent files: the last files opened or saved
    QMenu* editMenu = nullptr;
    QMenu* workMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QMenu* setupMenu = nullptr;
    QMenu* helpMenu = nullptr;

    // Makes every control, menu and the tool bar on `window`, and lays them out.
    void build(QMainWindow& window);

    // The measurement fields of data/documentfields.h, found by their
    // names: their texts, and one set as typing or choosing a row would.
    MeasurementFieldTexts fieldTexts() const;
    void setFieldText(const DocumentField& field, const QString& text);
    // The four axis ends as a zoom keeps and restores them.
    ExamineState::AxisTexts axisTexts() const;
    void setAxisTexts(const ExamineState::AxisTexts& texts);
    // The six axis controls as they stand, and the plot's size.
    AxisInput axisInput() const;

private:
    struct FieldControl {
        QLineEdit* edit = nullptr; // a value field, or
        QComboBox* list = nullptr; // a unit list
    };
    std::array<FieldControl, 12> fieldControls_{}; // in the rows of DocumentFields
    void findFieldControls(QMainWindow& window);
    void buildActions(QMainWindow& window);
    void buildMenus(QMainWindow& window);
    void buildToolBar(QMainWindow& window);
    void buildControls(QMainWindow& window);
    void buildParameterPanel(QWidget* central);
    void buildGraphPanel(QWidget* central);
    void buildStatusRow(QWidget* right, AnchorLayout& anchors, QWidget* central);
    void addTransitionMethodItems(QMainWindow& window);
};
