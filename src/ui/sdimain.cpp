#include "sdimain.h"

#include "analysis/analysistext.h"
#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "core/period.h"
#include "graph/plotcanvas.h"
#include "platformservices.h"
#include "prompts.h"
#include "settingsfolder.h"
#include "windowplacement.h"

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

TSDIAppForm::TSDIAppForm(const MainWindowContext& context, QWidget* parent)
    : QMainWindow(parent), context_(requiredContext(context)),
      engine_(*context.port, *context.clock, journalPathIn(context.settingsFolder), !context.readOnly)
{
    build(*this);
    keepFittedToScreen(*this, MainWindowDesignMinimum);
    findFieldControls();
    // The journal's header is the fields and texts as they stand.
    engine_.setHeaderSource([this] { return pemWriteInput(); });
    engine_.setPaced(context_.pacedAcquisition);
    connectHandlers();
    FormCreate();
    // Started without the instrument's port, the window says why and what to
    // do from the start: a launch from the desktop menu shows no standard error.
    if (const QString failure = engine_.portFailureText(); !failure.isEmpty()) {
        auto* port = new QLabel(failure, statusBar());
        port->setObjectName(QStringLiteral("PortFailureLabel"));
        port->setToolTip(failure);
        statusBar()->addWidget(port, 1);
    }
    if (context_.readOnly) {
        auto* readOnly = new QLabel(tr("Read-only: another copy uses the settings folder"), statusBar());
        readOnly->setObjectName(QStringLiteral("ReadOnlyLabel"));
        statusBar()->addPermanentWidget(readOnly);
    } else if (const QString problem = settingsFolderProblem(context_.settingsFolder); !problem.isEmpty()) {
        // Said at once, not only when the first write fails at Run or Exit.
        const QString text =
            tr("Settings and the run journal cannot be kept: the folder %1 cannot be written (%2).")
                .arg(QDir::toNativeSeparators(context_.settingsFolder), problem);
        auto* folder = new QLabel(text, statusBar());
        folder->setObjectName(QStringLiteral("SettingsFolderLabel"));
        folder->setToolTip(text);
        statusBar()->addWidget(folder, 1);
    }
}

// The driver closes its port: before the stand-in port (a later member) goes.
TSDIAppForm::~TSDIAppForm() { engine_.closePort(); }

void TSDIAppForm::connectFieldHandlers()
{
    // Edits report every change, also one made from code, as typing does;
    // lists report only a row chosen by the user (activated), never one set
    // from code.
    // A typed current reaches a running cell only when it is committed
    // (Return, or the focus leaving the field): "600" typed digit by digit
    // would otherwise put out 6 nA and 60 nA on the way.
    connect(Edit8, &QLineEdit::textChanged, this, &TSDIAppForm::SetCurrent);
    connect(Edit8, &QLineEdit::editingFinished, this, &TSDIAppForm::applyTypedCurrent);
    // A paste the memos refuse (a line of megabytes) is said in the status bar.
    const auto saidRefused = [this](const QString& why) { statusBar()->showMessage(why); };
    Memo1->refused = saidRefused;
    Memo2->refused = saidRefused;
    connect(ComboBox6, &QComboBox::activated, this, [this] {
        SetCurrent();
        applyTypedCurrent();
    });
    // The program memo and the working mode list have no change handling:
    // the program is kept, never interpreted, and the working mode is read
    // when the galvanostat is next set.
    connect(Edit6, &QLineEdit::textChanged, this, &TSDIAppForm::SetPeriod);
    connect(ComboBox3, &QComboBox::activated, this, &TSDIAppForm::SetPeriod);
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit7})
        connect(e, &QLineEdit::textChanged, this, &TSDIAppForm::Redraw);
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox4})
        connect(c, &QComboBox::activated, this, &TSDIAppForm::Redraw);
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->installEventFilter(this);
    PaintBox1->setPaintHandler([this](QPainter& p) { PaintBox1Paint(p); });
}

void TSDIAppForm::connectHandlers()
{
    connectFieldHandlers();
    connect(Timer1, &QTimer::timeout, this, &TSDIAppForm::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TSDIAppForm::Timer2Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &TSDIAppForm::BitBtn1Click);
    connect(Run1, &QAction::triggered, this, &TSDIAppForm::Run1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSDIAppForm::BitBtn3Click);
    connect(Stop1, &QAction::triggered, this, &TSDIAppForm::Stop1Click);
    connect(Slopeanalysis1, &QAction::triggered, this, &TSDIAppForm::Slopeanalysis1Click);
    connect(Conductanceanalysis1, &QAction::triggered, this, &TSDIAppForm::Conductanceanalysis1Click);
    connect(Conductancegraph1, &QAction::triggered, this, &TSDIAppForm::Conductancegraph1Click);

    connect(FileNew1, &QAction::triggered, this, &TSDIAppForm::FileNew1Execute);
    connect(FileOpen1, &QAction::triggered, this, &TSDIAppForm::FileOpen1Execute);
    connect(FileSave1, &QAction::triggered, this, [this] { FileSave1Execute(); });
    connect(FileSaveAs1, &QAction::triggered, this, [this] { FileSave1Execute(); });
    connect(FileExit1, &QAction::triggered, this, &TSDIAppForm::FileExit1Execute);

    connect(EditCut1, &QAction::triggered, this, [this] { editCommand(EditOp::Cut); });
    connect(EditCopy1, &QAction::triggered, this, [this] { editCommand(EditOp::Copy); });
    connect(EditPaste1, &QAction::triggered, this, [this] { editCommand(EditOp::Paste); });
    connect(Helpindex1, &QAction::triggered, this, &TSDIAppForm::Helpindex1Click);
    connect(HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
    connect(Print1, &QAction::triggered, this, &TSDIAppForm::Print1Click);
    connect(ToolButton8, &QAction::triggered, this, &TSDIAppForm::Print1Click);
    connect(Printersetup1, &QAction::triggered, this, &TSDIAppForm::Printersetup1Click);
    connect(ExportGraph1, &QAction::triggered, this, &TSDIAppForm::ExportGraph1Click);
    connect(SandPlot1, &QAction::triggered, this, &TSDIAppForm::SandPlot1Click);
    connect(Hardwaresetup1, &QAction::triggered, this, &TSDIAppForm::Hardwaresetup1Click);
    connect(Calibration1, &QAction::triggered, this, &TSDIAppForm::Calibration1Click);
    connectExamineHandlers();
    connectTransitionMethodItems();
}

// Cut, copy and paste act on the focused text field, whichever kind it is.
void TSDIAppForm::editCommand(EditOp op)
{
    QWidget* focused = focusWidget();
    if (focused == PaintBox2 && op == EditOp::Copy) {
        copyGraphImage();
    } else if (auto* line = qobject_cast<QLineEdit*>(focused)) {
        switch (op) {
        case EditOp::Cut: line->cut(); break;
        case EditOp::Copy: line->copy(); break;
        case EditOp::Paste: line->paste(); break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        switch (op) {
        case EditOp::Cut: text->cut(); break;
        case EditOp::Copy: text->copy(); break;
        case EditOp::Paste: text->paste(); break;
        }
    }
}

// The graph as it stands on screen, framed with its axis texts, as a picture
// on the clipboard for a lab book or a slide.
void TSDIAppForm::copyGraphImage() { QApplication::clipboard()->setImage(graphImage()); }

QImage TSDIAppForm::graphImage() const { return Panel2->grab(PaintBox1->geometry()).toImage(); }

void TSDIAppForm::XYFactors()
{
    AxisInput input;
    input.timeMinText = Edit4->text();
    input.timeMaxText = Edit5->text();
    input.timeUnitRow = ComboBox2->currentIndex();
    input.potMinText = Edit2->text();
    input.potMaxText = Edit3->text();
    input.potUnitRow = ComboBox1->currentIndex();
    input.width = PaintBox2->width();
    input.height = PaintBox2->height();
    const AxisUpdate update = computeAxes(Axes, input);
    Axes = update.state;
    if (update.timeAxisTaken) {
        Label7->setText(input.timeMinText);
        Label8->setText(input.timeMaxText);
    }
    if (update.potentialAxisTaken) {
        Label6->setText(input.potMinText);
        Label5->setText(input.potMaxText);
    }
}

CurveSnapshot TSDIAppForm::curveSnapshot() const
{
    CurveSnapshot curve;
    curve.applied = engine_.document().applied();
    curve.points = engine_.document().points().span();
    curve.axes = Axes;
    curve.damping = Damping;
    curve.timeUnit = ComboBox2->currentText();
    curve.potUnit = ComboBox1->currentText();
    return curve;
}

// The current field and its unit give the current in force. A unit list
// without a selected row gives no factor, and so no current (0 A).
void TSDIAppForm::SetCurrent()
{
    Memo2->setEnabled(Edit8->text().isEmpty());
    CurrentValue = numtext::numberValue(Edit8->text()) *
        mobrix::factorAt(mobrix::CurrentUnitFactors, ComboBox6->currentIndex(), 0.0);
}

void TSDIAppForm::SetPeriod() { engine_.setPeriod(periodSeconds(Edit6->text(), ComboBox3->currentIndex())); }

// The check mark is the option; it is read only when the store fills up.
// (A click on the menu item inverts it through the checkable action.)
void TSDIAppForm::StopIfMaxTimeClick() { StopIfMaxTime->toggle(); }

// The analysis choice is kept and stored; the menu shows the new result at once.
void TSDIAppForm::applyAnalysisMode(int mode)
{
    AnalysisMode = mode;
    Slopeanalysis1->setChecked(mode == 0);
    Conductanceanalysis1->setChecked(mode == 1);
    Conductancegraph1->setChecked(mode == 2);
}

void TSDIAppForm::Slopeanalysis1Click()
{
    applyAnalysisMode(analysis::SlopeAnalysis);
    ShowAnalysis();
    Redraw(); // what the graph draws over the curve follows the choice
}
void TSDIAppForm::Conductanceanalysis1Click()
{
    applyAnalysisMode(analysis::ConductanceAnalysis);
    ShowAnalysis();
    Redraw(); // what the graph draws over the curve follows the choice
}
void TSDIAppForm::Conductancegraph1Click()
{
    applyAnalysisMode(analysis::ConductanceGraph);
    ShowAnalysis();
    Redraw(); // what the graph draws over the curve follows the choice
}

// Escape stops a running measurement, from the window and from the axis,
// period and damping fields.
bool TSDIAppForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape && runInProgress()) {
        BitBtn3Click();
        return true;
    }
    return false;
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TSDIAppForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Closing by any path (Exit, the window's close button, the desktop): the
// unsaved-data prompt first, where Cancel keeps the window open; then stop,
// store the settings, close the port driver.
void TSDIAppForm::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        const QString preface = runInProgress()
            ? tr("A measurement is running: closing Stepvane stops it.") + QStringLiteral("\n\n")
            : QString();
        if (!ConfirmUnsavedData(preface)) {
            event->ignore();
            return;
        }
        closing_ = true;
        FormClose();
    }
    event->accept();
}

QString TSDIAppForm::settingsFilePath() const { return context_.settingsFolder + settingskeys::FileName; }

// The manual at its contents, in the program's own help window.
void TSDIAppForm::Helpindex1Click() { context_.platform->openHelp(QString()); }

// The About box is handed over by the assembly once it exists.
void TSDIAppForm::HelpAbout1Execute()
{
    if (aboutBox_)
        context_.prompts->execDialog(*aboutBox_);
}

// A window without its prompts, platform services, port, clock or printer is
// a fault of the assembly: it stops here, not at first use.
const MainWindowContext& TSDIAppForm::requiredContext(const MainWindowContext& c)
{
    if (!c.prompts || !c.platform || !c.port || !c.clock || !c.printer)
        qFatal("TSDIAppForm: the assembly left a context member unset");
    return c;
}

// The journal lives beside the settings file.
QString TSDIAppForm::journalPathIn(const QString& settingsFolder)
{
    return QFileInfo(settingsFolder + settingskeys::FileName).absolutePath() +
        QStringLiteral("/stepvane-journal.pem");
}

void TSDIAppForm::reportJournal(const QString& message)
{
    if (!message.isEmpty())
        context_.prompts->error(QStringLiteral("Error"), message);
}
