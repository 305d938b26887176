#include "sdimain.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"
#include "graph/plotcanvas.h"
#include "platformservices.h"
#include "prompts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

TSDIAppForm::TSDIAppForm(const MainWindowContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context)
{
    buildActions();
    buildControls();
    connectHandlers();
}

TSDIAppForm::~TSDIAppForm() = default;

void TSDIAppForm::connectHandlers()
{
    // Edits report every change, also one made from code, as typing does;
    // lists report only a row chosen by the user (activated), never one set
    // from code.
    connect(Edit8, &QLineEdit::textChanged, this, &TSDIAppForm::SetCurrent);
    connect(ComboBox6, &QComboBox::activated, this, &TSDIAppForm::SetCurrent);
    connect(Memo2, &QPlainTextEdit::textChanged, this, &TSDIAppForm::Memo2Change);
    connect(ComboBox5, &QComboBox::activated, this, &TSDIAppForm::ComboBox5Change);

    connect(EditCut1, &QAction::triggered, this, [this] { editCommand(EditOp::Cut); });
    connect(EditCopy1, &QAction::triggered, this, [this] { editCommand(EditOp::Copy); });
    connect(EditPaste1, &QAction::triggered, this, [this] { editCommand(EditOp::Paste); });
    connect(Helpindex1, &QAction::triggered, this, &TSDIAppForm::Helpindex1Click);
    connect(HelpAbout1, &QAction::triggered, this, &TSDIAppForm::HelpAbout1Execute);
}

// Cut, copy and paste act on the focused text field, whichever kind it is.
void TSDIAppForm::editCommand(EditOp op)
{
    QWidget* focused = focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focused)) {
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

// The current field and its unit give the current in force. A unit list
// without a selected row gives no factor, and so no current (0 A).
void TSDIAppForm::SetCurrent()
{
    Memo2->setEnabled(Edit8->text().isEmpty());
    CurrentValue = numtext::numberValue(Edit8->text()) *
                   mobrix::factorAt(mobrix::CurrentUnitFactors, ComboBox6->currentIndex(), 0.0);
}

// The current program is kept and shown, never interpreted.
void TSDIAppForm::Memo2Change() {}

// The working mode is read when the galvanostat is next set.
void TSDIAppForm::ComboBox5Change() {}

QString TSDIAppForm::helpFilePath() const
{
    return context_.programFolder + QStringLiteral("stepvane.hlp");
}

void TSDIAppForm::Helpindex1Click()
{
    if (context_.platform)
        context_.platform->openHelp(helpFilePath());
}

void TSDIAppForm::HelpAbout1Execute()
{
    if (aboutBox_ && context_.prompts)
        context_.prompts->execDialog(*aboutBox_);
}
