/*
 * Builds and runs the calibration dialog. It lays out widgets at fixed positions, keeps four
 * arrays of calibration texts indexed by range, and serves them through the CalibrationSource
 * getters. Choosing a range copies that row's texts into the edits, and each edit writes its text
 * back into the row, so the arrays always hold what was typed. A showing by the program starts the
 * read-out, which passes the ranges, the test current and the texts to calibrationTick and
 * displays its result. A hide by the program stops the read-out and switches the galvanostat off,
 * and Save checks the texts before it writes settings() to the settings file.
 */
#include "calibr.h"

#include "core/mobrixtypes.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "instrument/calibrationreadout.h"
#include "instrument/instrumentcodec.h"
#include "instrument/mobrixports.h"
#include "platformservices.h"
#include "prompts.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

// Sets the Qt object name and hands back the same pointer, so a widget can be created, named and
// assigned in one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Reads entry i, or the fallback for any index outside 0..N-1. For the 8 current entries, index 8
// or the -1 of a list with no selection both give the fallback text.
template <std::size_t N>
QString textAt(const std::array<QString, N>& texts, int i, const char* fallback)
{
    return i >= 0 && std::size_t(i) < N ? texts[std::size_t(i)] : QString::fromLatin1(fallback);
}

// The text of an edit into the entry of the list's selected row.
template <std::size_t N>
void storeAt(std::array<QString, N>& texts, const QComboBox* list, const QLineEdit* edit)
{
    // A row of -1, which a list with no selection reports, stores nothing, and so does a row past
    // the end of the table.
    const int row = list->currentIndex();
    if (row >= 0 && std::size_t(row) < N)
        texts[std::size_t(row)] = edit->text();
}

// A text the codec cannot read as a number is red, and its tooltip names
// the value the codec uses instead.
void showCalibrationText(QLineEdit* edit, CalibrationTextKind kind)
{
    const CalibrationValue value = calibrationValue(kind, edit->text());
    if (value.isNumber) {
        // A default QPalette() puts back the application's colours and an empty tooltip removes
        // the hint, so a text that becomes a number again loses its red.
        edit->setPalette(QPalette());
        edit->setToolTip(QString());
        return;
    }
    QPalette red;
    red.setColor(QPalette::Text, Qt::red);
    edit->setPalette(red);
    edit->setToolTip(
        TCalibration::tr("Not a number: the value in use is %1").arg(QString::number(value.inUse)));
}

// The names are added in array order, so row i of the list is entry i of the calibration tables;
// storeAt and the getters rely on that match.
template <std::size_t N>
QStringList rangeNames(const std::array<const char*, N>& names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

} // namespace

TCalibration::TCalibration(const CalibrationContext& context, QWidget* parent)
    : QDialog(parent), context_(context)
{
    // The tables get their default texts before any widget exists; the edits stay empty until the
    // first showing fills them.
    const CalibrationSettings defaults;
    applySettings(defaults);
    buildControls();

    // Edits report every change, also one made from code; the lists only a
    // row chosen by the user.
    connect(ComboBox1, &QComboBox::activated, this, &TCalibration::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TCalibration::ComboBox2Change);
    connect(Edit1, &QLineEdit::textChanged, this, &TCalibration::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TCalibration::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TCalibration::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &TCalibration::Edit4Change);
    // Exit only accepts. The hide that follows is what stops the read-out and switches the
    // galvanostat off.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &TCalibration::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TCalibration::Button3Click);
    connect(Timer1, &QTimer::timeout, this, &TCalibration::Timer1Timer);
}

void TCalibration::buildControls()
{
    setObjectName(QStringLiteral("Calibration"));
    setWindowTitle(tr("Calibration GSX-310, QLM-640"));
    // Only a title and a close button are shown, with no minimise or maximise. The fixed size
    // keeps the absolute geometries below valid.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(363, 256);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12); // as the main window's fields and lists
    setFont(font);

    // Every widget gets a fixed rectangle in dialog or group coordinates, and no layout manager
    // moves them.
    auto group = [this](const char* name, const QString& caption, QRect rect) {
        auto* g = named(new QGroupBox(caption, this), name);
        g->setGeometry(rect);
        return g;
    };
    auto label = [](QWidget* parent, const char* name, const QString& text, QRect rect) {
        auto* l = named(new QLabel(text, parent), name);
        l->setGeometry(rect);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name, int y) {
        auto* e = named(new QLineEdit(parent), name);
        // Edits start at x 60 and are 98 wide, so they end at 158 inside the 168-wide groups: the
        // same 10 px margin the labels keep on the left.
        e->setGeometry(60, y, 98, 23);
        return e;
    };
    auto list = [](QWidget* parent, const char* name, const QStringList& items) {
        auto* c = named(new QComboBox(parent), name);
        c->addItems(items);
        c->setGeometry(60, 20, 98, 23);
        return c;
    };
    // A label in a lowered bevel, and the panel or edit beside it.
    auto bevelled = [](QLabel* l) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };

    GroupBox1 = group("GroupBox1", tr("Potential calibration"), QRect(8, 8, 168, 112));
    Label1 = label(GroupBox1, "Label1", tr("Range"), QRect(10, 23, 46, 17));
    Label2 = label(GroupBox1, "Label2", tr("Zero"), QRect(10, 53, 46, 17));
    Label3 = label(GroupBox1, "Label3", tr("Factor"), QRect(10, 83, 46, 17));
    ComboBox1 = list(GroupBox1, "ComboBox1", rangeNames(mobrix::PotentialRangeNames));
    Edit1 = edit(GroupBox1, "Edit1", 50);
    Edit2 = edit(GroupBox1, "Edit2", 80);

    GroupBox2 = group("GroupBox2", tr("Current calibration"), QRect(187, 8, 168, 112));
    Label4 = label(GroupBox2, "Label4", tr("Range"), QRect(10, 23, 46, 17));
    Label5 = label(GroupBox2, "Label5", tr("Zero"), QRect(10, 53, 46, 17));
    Label6 = label(GroupBox2, "Label6", tr("Factor"), QRect(10, 83, 46, 17));
    ComboBox2 = list(GroupBox2, "ComboBox2", rangeNames(mobrix::CurrentRangeNames));
    Edit3 = edit(GroupBox2, "Edit3", 50);
    Edit4 = edit(GroupBox2, "Edit4", 80);

    Label7 = bevelled(label(this, "Label7", tr("Read potential"), QRect(8, 128, 90, 25)));
    // The read-out is a raised panel in a bold 13 px face, set apart from the sunken 12 px
    // captions beside it.
    Panel1 = named(new QLabel(this), "Panel1");
    Panel1->setGeometry(100, 128, 76, 25);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont bold = Panel1->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    Panel1->setFont(bold);
    Label8 = bevelled(label(this, "Label8", tr("Output current"), QRect(187, 128, 90, 25)));
    Edit5 = named(new QLineEdit(this), "Edit5");
    Edit5->setGeometry(281, 129, 50, 23);
    OutputCurrentUnit = named(new QLabel(this), "OutputCurrentUnit");
    OutputCurrentUnit->setGeometry(334, 129, 24, 23);
    // Row 0 is selected at first, so the unit starts as that of current range 0; ComboBox2Change
    // keeps it in step afterwards.
    OutputCurrentUnit->setText(testCurrentUnit(0));

    GroupBox3 = group("GroupBox3", tr("Zero"), QRect(8, 160, 110, 40));
    Label9 = label(GroupBox3, "Label9", QStringLiteral("-50.0  ..  50.0"), QRect(10, 18, 92, 17));
    GroupBox4 = group("GroupBox4", tr("Factor"), QRect(124, 160, 110, 40));
    Label10 = label(GroupBox4, "Label10", QStringLiteral("0.90  ..  1.10"), QRect(10, 18, 92, 17));

    Button1 = named(new QPushButton(tr("&Exit"), this), "Button1");
    Button1->setGeometry(118, 206, 75, 25);
    Button2 = named(new QPushButton(tr("&Save"), this), "Button2");
    Button2->setGeometry(199, 206, 75, 25);
    Button3 = named(new QPushButton(tr("&Help"), this), "Button3");
    Button3->setGeometry(280, 206, 75, 25);

    SaveStatus = named(new QLabel(this), "SaveStatus");
    SaveStatus->setGeometry(8, 236, 347, 17);

    Timer1 = named(new QTimer(this), "Timer1");
    // The timer is only configured here; FormActivate starts it.
    Timer1->setInterval(200);
}

// The dialog is activated when it is shown and deactivated when it closes;
// switching to another program in between leaves the read-out running, as
// the modal dialog is still the program's active window.
void TCalibration::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TCalibration::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormDeactivate();
}

// Every showing starts at "5 V" and "1 mA" with no output current.
void TCalibration::FormActivate()
{
    // setCurrentIndex does not emit activated, so both change handlers are called by hand to load
    // the row-0 texts. Their setText calls in turn run the Edit handlers, which store the same
    // texts back into row 0 and colour them.
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    SaveStatus->clear();
    ComboBox1Change();
    ComboBox2Change();
    // The timer starts last, so the first tick already sees the row-0 texts and a zero test
    // current.
    Timer1->start();
}

void TCalibration::FormDeactivate()
{
    // The timer stops before the switch-off, so no tick can run after the galvanostat has been
    // turned off.
    Timer1->stop();
    if (context_.port)
        InstrumentCodec(*context_.port, DirectBusCycles).switchGalvanostatOff();
}

void TCalibration::ComboBox1Change()
{
    // The list already shows the new row, so the Edit1Change and Edit2Change that these setText
    // calls trigger write back into that same row, not into the one just left.
    Edit1->setText(potentialZero(ComboBox1->currentIndex()));
    Edit2->setText(potentialFactor(ComboBox1->currentIndex()));
}

// A new current range starts at zero current.
void TCalibration::ComboBox2Change()
{
    Edit3->setText(currentZero(ComboBox2->currentIndex()));
    Edit4->setText(currentFactor(ComboBox2->currentIndex()));
    // Edit5 also goes back to 0, so the next tick's test current is zero on the new range. The
    // unit label changes with the row.
    Edit5->setText(QStringLiteral("0"));
    OutputCurrentUnit->setText(testCurrentUnit(ComboBox2->currentIndex()));
}

void TCalibration::Edit1Change()
{
    // The text is stored first and coloured after. It enters the table even when it is not a
    // number, so the getters return exactly what was typed.
    storeAt(PotentialZeroTexts, ComboBox1, Edit1);
    showCalibrationText(Edit1, CalibrationTextKind::Zero);
}

void TCalibration::Edit2Change()
{
    storeAt(PotentialFactorTexts, ComboBox1, Edit2);
    // Factor texts are judged with a kind of their own for potential and for current. Zero texts
    // share one kind across both groups.
    showCalibrationText(Edit2, CalibrationTextKind::PotentialFactor);
}

void TCalibration::Edit3Change()
{
    storeAt(CurrentZeroTexts, ComboBox2, Edit3);
    showCalibrationText(Edit3, CalibrationTextKind::Zero);
}

void TCalibration::Edit4Change()
{
    storeAt(CurrentFactorTexts, ComboBox2, Edit4);
    showCalibrationText(Edit4, CalibrationTextKind::CurrentFactor);
}

void TCalibration::Button2Click()
{
    // The read-only check comes first, so nothing is validated or written while another program
    // holds the folder.
    if (context_.readOnly) {
        // Without a Prompts object each failure is silent, but the method still returns before
        // anything is stored.
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"),
                                    tr("The calibration was not stored: this copy of Stepvane is read-only, "
                                       "since another copy is running with the settings file %1. It is "
                                       "used until this copy ends.")
                                        .arg(QDir::toNativeSeparators(context_.settingsFile)));
        return;
    }
    // The status is cleared before checking, so a failed attempt never leaves an older "stored"
    // message standing.
    SaveStatus->clear();
    // Any non-empty message from calibrationTextError ends the save before an IniFile is even
    // created.
    if (const QString wrong = calibrationTextError(*this); !wrong.isEmpty()) {
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"), wrong);
        return;
    }
    IniFile ini(context_.settingsFile);
    settings().write(ini);
    QString error;
    // On failure, save fills error with the text that is shown, and the status label stays empty.
    if (!ini.save(&error)) {
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"), error);
        return;
    }
    // The status and its tooltip carry the native path, so a path longer than the 347 px label can
    // still be read in full.
    SaveStatus->setText(tr("Calibration stored in %1").arg(QDir::toNativeSeparators(context_.settingsFile)));
    SaveStatus->setToolTip(SaveStatus->text());
}

void TCalibration::Button3Click()
{
    if (context_.platform)
        context_.platform->openHelp(QStringLiteral("calibration.html"));
}

void TCalibration::Timer1Timer()
{
    // Without a port the tick does nothing, and the panel keeps its last text.
    if (!context_.port)
        return;
    CalibrationTickInput in;
    in.potentialRange = ComboBox1->currentIndex();
    in.currentRange = ComboBox2->currentIndex();
    // The test current and the current calibration come straight from the edits. The potential
    // values come from the tables for the chosen row, which the edit handlers keep equal to the
    // edits.
    in.outputCurrent = Edit5->text();
    in.currentZero = Edit3->text();
    in.currentFactor = Edit4->text();
    in.potentialZero = potentialZero(in.potentialRange);
    in.potentialFactor = potentialFactor(in.potentialRange);
    const QString text = calibrationTick(*context_.port, in);
    // An empty result leaves the previous read-out on the panel instead of blanking it.
    if (!text.isEmpty())
        Panel1->setText(text);
}

// For example, potentialZero(-1) gives "0" and currentFactor(8) gives "1". Inside the tables the
// stored text is returned, even when it is not a number.
QString TCalibration::potentialZero(int range) const { return textAt(PotentialZeroTexts, range, "0"); }
QString TCalibration::potentialFactor(int range) const { return textAt(PotentialFactorTexts, range, "1"); }
QString TCalibration::currentZero(int range) const { return textAt(CurrentZeroTexts, range, "0"); }
QString TCalibration::currentFactor(int range) const { return textAt(CurrentFactorTexts, range, "1"); }

void TCalibration::applySettings(const CalibrationSettings& settings)
{
    // Only the tables change. Edits already on screen keep their text until the next range change
    // or showing reloads them.
    PotentialZeroTexts = settings.potentialZeros;
    PotentialFactorTexts = settings.potentialFactors;
    CurrentZeroTexts = settings.currentZeros;
    CurrentFactorTexts = settings.currentFactors;
}

CalibrationSettings TCalibration::settings() const
{
    // Copies the four tables as they stand, texts that are not numbers included; Save writes this
    // only after calibrationTextError has passed.
    CalibrationSettings s;
    s.potentialZeros = PotentialZeroTexts;
    s.potentialFactors = PotentialFactorTexts;
    s.currentZeros = CurrentZeroTexts;
    s.currentFactors = CurrentFactorTexts;
    return s;
}
