#include "mainwindow.h"

#include "analysis/analysistext.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "core/period.h"
#include "data/runjournal.h"
#include "graph/plotcanvas.h"
#include "platformservices.h"
#include "prompts.h"
#include "statusnotices.h"
#include "commands/settingsfolder.h"
#include "windowplacement.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

MainWindow::MainWindow(const MainWindowContext& context, QWidget* parent)
    : QMainWindow(parent), context_(requiredContext(context)),
      engine_(*context.port, *context.clock, runJournalPath(context.settingsFolder), !context.readOnly)
{
    build(*this);
    recentMenu_.attach(recentFilesMenu, [this](const QString& path) { openFile(path); });
    keepFittedToScreen(*this, MainWindowDesignMinimum);
    // The journal's header is the fields and texts as they stand.
    engine_.setHeaderSource([this] { return pemWriteInput(); });
    engine_.setPaced(context_.pacedAcquisition);
    connectHandlers();
    readStartSettings();
    // Started without the instrument's port, the window says why and what to
    // do from the start: a launch from the desktop menu shows no standard error.
    if (const QString failure = engine_.portFailureText(); !failure.isEmpty())
        addPortFailureNotice(statusBar(), failure, [this] { emit simulatorRequested(); });
    if (context_.readOnly)
        addReadOnlyNotice(statusBar());
    else if (const QString problem = settingsFolderProblem(context_.settingsFolder); !problem.isEmpty())
        addSettingsFolderNotice(statusBar(), context_.settingsFolder, problem);
}

// The driver closes its port: before the stand-in port (a later member) goes.
MainWindow::~MainWindow() { engine_.closePort(); }

void MainWindow::connectFieldHandlers()
{
    // Edits report every change, also one made from code, as typing does;
    // lists report only a row chosen by the user (activated), never one set
    // from code.
    // A typed current reaches a running cell only when it is committed
    // (Return, or the focus leaving the field): "600" typed digit by digit
    // would otherwise put out 6 nA and 60 nA on the way.
    connect(currentEdit, &QLineEdit::textChanged, this, &MainWindow::applyCurrentField);
    connect(currentEdit, &QLineEdit::editingFinished, this, &MainWindow::applyTypedCurrent);
    // A paste the memos refuse (a line of megabytes) is said in the status bar.
    const auto saidRefused = [this](const QString& why) { statusBar()->showMessage(why); };
    descriptionMemo->refused = saidRefused;
    programMemo->refused = saidRefused;
    connect(currentUnitBox, &QComboBox::activated, this, [this] {
        applyCurrentField();
        applyTypedCurrent();
    });
    // The program memo and the working mode list have no change handling:
    // the program is kept, never interpreted, and the working mode is read
    // when the galvanostat is next set.
    connect(periodEdit, &QLineEdit::textChanged, this, &MainWindow::applyPeriodField);
    connect(periodUnitBox, &QComboBox::activated, this, &MainWindow::applyPeriodField);
    for (QLineEdit* e : {potentialMinEdit, potentialMaxEdit, timeMinEdit, timeMaxEdit, dampingEdit})
        connect(e, &QLineEdit::textChanged, this, &MainWindow::redraw);
    for (QComboBox* c : {potentialUnitBox, timeUnitBox, dampingUnitBox})
        connect(c, &QComboBox::activated, this, &MainWindow::redraw);
    for (QLineEdit* e :
         {potentialMinEdit, potentialMaxEdit, timeMinEdit, timeMaxEdit, periodEdit, dampingEdit})
        e->installEventFilter(this);
    graphFrame->setPaintHandler([this](QPainter& p) { paintGraphFrame(p); });
}

void MainWindow::connectHandlers()
{
    connectFieldHandlers();
    connect(refreshTimer, &QTimer::timeout, this, &MainWindow::refreshTick);
    connect(redrawTimer, &QTimer::timeout, this, &MainWindow::redrawTick);
    connect(runButton, &QPushButton::clicked, this, &MainWindow::onRunClicked);
    connect(runAction, &QAction::triggered, this, &MainWindow::onRunClicked);
    connect(stopButton, &QPushButton::clicked, this, &MainWindow::onStopClicked);
    connect(stopAction, &QAction::triggered, this, &MainWindow::onStopClicked);
    connect(slopeAnalysisAction, &QAction::triggered, this,
            [this] { chooseAnalysis(analysis::SlopeAnalysis); });
    connect(conductanceAnalysisAction, &QAction::triggered, this,
            [this] { chooseAnalysis(analysis::ConductanceAnalysis); });
    connect(conductanceGraphAction, &QAction::triggered, this, &MainWindow::chooseConductanceGraph);

    connect(newAction, &QAction::triggered, this, &MainWindow::newMeasurement);
    connect(openAction, &QAction::triggered, this, &MainWindow::openWithDialog);
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    connect(saveAsAction, &QAction::triggered, this, [this] { save(); });
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);

    connect(cutAction, &QAction::triggered, this, [this] { editCommand(EditOp::Cut); });
    connect(copyAction, &QAction::triggered, this, [this] { editCommand(EditOp::Copy); });
    connect(pasteAction, &QAction::triggered, this, [this] { editCommand(EditOp::Paste); });
    connect(helpIndexAction, &QAction::triggered, this, &MainWindow::showHelpIndex);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(printAction, &QAction::triggered, this, &MainWindow::printReport);
    connect(printToolAction, &QAction::triggered, this, &MainWindow::printReport);
    connect(printerSetupAction, &QAction::triggered, this, &MainWindow::printerSetup);
    connect(exportGraphAction, &QAction::triggered, this, &MainWindow::exportGraph);
    connect(sandPlotAction, &QAction::triggered, this, &MainWindow::showSandPlot);
    connect(hardwareSetupAction, &QAction::triggered, this, &MainWindow::showHardwareSetup);
    connect(calibrationAction, &QAction::triggered, this, &MainWindow::showCalibration);
    connectExamineHandlers();
    connectTransitionMethodItems();
}

// Cut, copy and paste act on the focused text field, whichever kind it is
// (each has the three as slots); Copy on the graph puts the graph as it
// stands on screen on the clipboard, as a picture for a lab book or a slide.
void MainWindow::editCommand(EditOp op)
{
    static const char* const edits[] = {"cut", "copy", "paste"};
    QWidget* focused = focusWidget();
    if (focused == plotCanvas && op == EditOp::Copy)
        QApplication::clipboard()->setImage(graphImage());
    else if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        QMetaObject::invokeMethod(focused, edits[int(op)]);
}

QImage MainWindow::graphImage() const { return graphPanel->grab(graphFrame->geometry()).toImage(); }

void MainWindow::applyAxisFields()
{
    const AxisInput input = axisInput();
    const AxisUpdate update = computeAxes(axes_, input);
    axes_ = update.state;
    if (update.timeAxisTaken) {
        timeMinLabel->setText(input.timeMinText);
        timeMaxLabel->setText(input.timeMaxText);
    }
    if (update.potentialAxisTaken) {
        potentialMinLabel->setText(input.potMinText);
        potentialMaxLabel->setText(input.potMaxText);
    }
}

CurveSnapshot MainWindow::curveSnapshot() const
{
    CurveSnapshot curve;
    curve.applied = engine_.document().applied();
    curve.points = engine_.document().points().span();
    curve.axes = axes_;
    curve.damping = damping_;
    curve.timeUnit = timeUnitBox->currentText();
    curve.potUnit = potentialUnitBox->currentText();
    return curve;
}

// The current field and its unit give the current in force. A unit list
// without a selected row gives no factor, and so no current (0 A).
void MainWindow::applyCurrentField()
{
    programMemo->setEnabled(currentEdit->text().isEmpty());
    currentValue_ = currentAmperes(currentEdit->text(), currentUnitBox->currentIndex());
}

void MainWindow::applyPeriodField()
{
    engine_.setPeriod(periodSeconds(periodEdit->text(), periodUnitBox->currentIndex()));
}

// The check mark is the option; it is read only when the store fills up.
// (A click on the menu item inverts it through the checkable action.)
void MainWindow::stopAtAxisEndToggled() { stopAtAxisEndAction->toggle(); }

// The analysis choice is kept and stored; the menu shows the new result at once.
void MainWindow::applyAnalysisMode(int mode)
{
    analysisMode_ = mode;
    slopeAnalysisAction->setChecked(mode == 0);
    conductanceAnalysisAction->setChecked(mode == 1);
    conductanceGraphAction->setChecked(mode == 2);
}

// An analysis chosen from the menu: the panel and what the graph draws over
// the curve follow at once.
void MainWindow::chooseAnalysis(int mode)
{
    applyAnalysisMode(mode);
    showAnalysis();
    redraw();
}

void MainWindow::chooseConductanceGraph() { chooseAnalysis(analysis::ConductanceGraph); }

// Escape stops a running measurement, from the window and from the axis,
// period and damping fields.
bool MainWindow::handleKey(int key)
{
    if (key == Qt::Key_Escape && runInProgress()) {
        onStopClicked();
        return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        firstActivation();
}

// Closing by any path (Exit, the window's close button, the desktop): the
// unsaved-data prompt first, where Cancel keeps the window open; then stop,
// store the settings, close the port driver.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        const QString preface = runInProgress()
            ? tr("A measurement is running: closing Stepvane stops it.") + QStringLiteral("\n\n")
            : QString();
        if (!confirmUnsavedData(preface)) {
            event->ignore();
            return;
        }
        closing_ = true;
        closeWindow();
    }
    event->accept();
}

QString MainWindow::settingsFilePath() const { return context_.settingsFolder + settingskeys::FileName; }

// The manual at its contents, in the program's own help window.
void MainWindow::showHelpIndex() { context_.platform->openHelp(QString()); }

// The About box is handed over by the assembly once it exists.
void MainWindow::showAbout()
{
    if (aboutBox_)
        context_.prompts->execDialog(*aboutBox_);
}

// A window without its prompts, platform services, port, clock or printer is
// a fault of the assembly: it stops here, not at first use.
const MainWindowContext& MainWindow::requiredContext(const MainWindowContext& c)
{
    if (!c.prompts || !c.platform || !c.port || !c.clock || !c.printer)
        qFatal("MainWindow: the assembly left a context member unset");
    return c;
}

void MainWindow::reportJournal(const QString& message)
{
    if (!message.isEmpty())
        context_.prompts->error(QStringLiteral("Error"), message);
}
