/*
 * Builds and runs the calibration dialog. It places every widget at a fixed rectangle, keeps one
 * text table per kind of calibration value indexed by range, and answers the CalibrationSource
 * getters from those tables. A range choice loads the row's texts into its edits, and each edit
 * stores its text back into the selected row, so the tables follow every keystroke. A showing by
 * the program starts a timer whose ticks hand the ranges, the test current and the texts to
 * calibrationTick and display its answer. A hide by the program stops the timer and switches the
 * galvanostat off, and saveCalibration validates every text before writing settings() to the
 * settings file.
 */
#include "calibrationdialog.h"

#include "core/mobrixtypes.h"
#include "data/inifile.h"
#include "data/programsettings.h"
#include "instrument/calibrationreadout.h"
#include "instrument/instrumentcodec.h"
#include "instrument/buscycles.h"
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

// Gives the object its Qt name and returns the same pointer, so creation, naming and assignment
// fit in one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Index i is used only when it lies in 0..N-1; otherwise the fallback is returned. With the 4
// potential entries, index 4 or -1 yields the fallback.
template <std::size_t N>
QString textAt(const std::array<QString, N>& texts, int i, const char* fallback)
{
    return i >= 0 && std::size_t(i) < N ? texts[std::size_t(i)] : QString::fromLatin1(fallback);
}

// The text of an edit into the entry of the list's selected row.
template <std::size_t N>
void storeAt(std::array<QString, N>& texts, const QComboBox* list, const QLineEdit* edit)
{
    // A list with no selection reports -1, and that row, like any row at or past N, stores
    // nothing.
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
        // Setting a default palette and an empty tooltip undoes an earlier red marking as soon as
        // the text reads as a number again.
        edit->setPalette(QPalette());
        edit->setToolTip(QString());
        return;
    }
    QPalette red;
    red.setColor(QPalette::Text, Qt::red);
    edit->setPalette(red);
    edit->setToolTip(
        CalibrationDialog::tr("Not a number: the value in use is %1").arg(QString::number(value.inUse)));
}

// Rows are appended in array order, so list row i matches table index i; storeAt, textAt and the
// read-out depend on that.
template <std::size_t N>
QStringList rangeNames(const std::array<const char*, N>& names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

} // namespace

CalibrationDialog::CalibrationDialog(const CalibrationContext& context, QWidget* parent)
    : QDialog(parent), context_(context)
{
    // The tables hold the default texts from the start, so the getters answer before any settings
    // are applied; the edits are filled only at the first showing.
    const CalibrationSettings defaults;
    applySettings(defaults);
    buildControls();

    // Edits report every change, also one made from code; the lists only a
    // row chosen by the user.
    connect(potentialRangeBox, &QComboBox::activated, this, &CalibrationDialog::potentialRangeChanged);
    connect(currentRangeBox, &QComboBox::activated, this, &CalibrationDialog::currentRangeChanged);
    connect(potentialZeroEdit, &QLineEdit::textChanged, this, &CalibrationDialog::potentialZeroEdited);
    connect(potentialFactorEdit, &QLineEdit::textChanged, this, &CalibrationDialog::potentialFactorEdited);
    connect(currentZeroEdit, &QLineEdit::textChanged, this, &CalibrationDialog::currentZeroEdited);
    connect(currentFactorEdit, &QLineEdit::textChanged, this, &CalibrationDialog::currentFactorEdited);
    // Exit merely accepts. The resulting non-spontaneous hide stops the read-out and turns the
    // galvanostat off.
    connect(exitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(saveButton, &QPushButton::clicked, this, &CalibrationDialog::saveCalibration);
    connect(helpButton, &QPushButton::clicked, this, &CalibrationDialog::showHelp);
    // The connections come after buildControls, because the widgets they name exist only from then
    // on.
    connect(readoutTimer, &QTimer::timeout, this, &CalibrationDialog::readoutTick);
}

void CalibrationDialog::buildControls()
{
    setObjectName(QStringLiteral("Calibration"));
    setWindowTitle(tr("Calibration GSX-310, QLM-640"));
    // The custom hint with only title and close leaves no minimise or maximise buttons, and the
    // fixed size keeps the hard-coded geometries valid.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(363, 256);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12); // as the main window's fields and lists
    setFont(font);

    // Only the group helper captures this, as groups sit on the dialog; the other helpers take
    // their parent, usually a group.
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
        // Each edit spans x 60 to 158 within a 168-wide group, mirroring the 10 px left margin of
        // the labels.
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

    potentialGroup = group("GroupBox1", tr("Potential calibration"), QRect(8, 8, 168, 112));
    potentialRangeLabel = label(potentialGroup, "Label1", tr("Range"), QRect(10, 23, 46, 17));
    potentialZeroLabel = label(potentialGroup, "Label2", tr("Zero"), QRect(10, 53, 46, 17));
    potentialFactorLabel = label(potentialGroup, "Label3", tr("Factor"), QRect(10, 83, 46, 17));
    potentialRangeBox = list(potentialGroup, "ComboBox1", rangeNames(mobrix::PotentialRangeNames));
    potentialZeroEdit = edit(potentialGroup, "Edit1", 50);
    potentialFactorEdit = edit(potentialGroup, "Edit2", 80);

    currentGroup = group("GroupBox2", tr("Current calibration"), QRect(187, 8, 168, 112));
    currentRangeLabel = label(currentGroup, "Label4", tr("Range"), QRect(10, 23, 46, 17));
    currentZeroLabel = label(currentGroup, "Label5", tr("Zero"), QRect(10, 53, 46, 17));
    currentFactorLabel = label(currentGroup, "Label6", tr("Factor"), QRect(10, 83, 46, 17));
    currentRangeBox = list(currentGroup, "ComboBox2", rangeNames(mobrix::CurrentRangeNames));
    currentZeroEdit = edit(currentGroup, "Edit3", 50);
    currentFactorEdit = edit(currentGroup, "Edit4", 80);

    readPotentialLabel = bevelled(label(this, "Label7", tr("Read potential"), QRect(8, 128, 90, 25)));
    // The read-out panel is raised and bold at 13 px, against the sunken 12 px captions.
    potentialReadout = named(new QLabel(this), "Panel1");
    potentialReadout->setGeometry(100, 128, 76, 25);
    potentialReadout->setFrameStyle(QFrame::Panel | QFrame::Raised);
    potentialReadout->setAlignment(Qt::AlignCenter);
    QFont bold = potentialReadout->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    potentialReadout->setFont(bold);
    outputCurrentLabel = bevelled(label(this, "Label8", tr("Output current"), QRect(187, 128, 90, 25)));
    outputCurrentEdit = named(new QLineEdit(this), "Edit5");
    outputCurrentEdit->setGeometry(281, 129, 50, 23);
    OutputCurrentUnit = named(new QLabel(this), "OutputCurrentUnit");
    OutputCurrentUnit->setGeometry(334, 129, 24, 23);
    // Row 0 is current at build time, so the unit begins as that of current range 0;
    // currentRangeChanged updates it with every choice.
    OutputCurrentUnit->setText(testCurrentUnit(0));

    zeroHintGroup = group("GroupBox3", tr("Zero"), QRect(8, 160, 110, 40));
    zeroHint = label(zeroHintGroup, "Label9", QStringLiteral("-50.0  ..  50.0"), QRect(10, 18, 92, 17));
    factorHintGroup = group("GroupBox4", tr("Factor"), QRect(124, 160, 110, 40));
    factorHint = label(factorHintGroup, "Label10", QStringLiteral("0.90  ..  1.10"), QRect(10, 18, 92, 17));

    exitButton = named(new QPushButton(tr("&Exit"), this), "Button1");
    exitButton->setGeometry(118, 206, 75, 25);
    saveButton = named(new QPushButton(tr("&Save"), this), "Button2");
    saveButton->setGeometry(199, 206, 75, 25);
    helpButton = named(new QPushButton(tr("&Help"), this), "Button3");
    helpButton->setGeometry(280, 206, 75, 25);

    saveStatusLabel = named(new QLabel(this), "SaveStatus");
    saveStatusLabel->setGeometry(8, 236, 347, 17);

    readoutTimer = named(new QTimer(this), "Timer1");
    // The interval is set here, but the timer runs only between startReadout and stopReadout.
    readoutTimer->setInterval(200);
}

// The dialog is activated when it is shown and deactivated when it closes;
// switching to another program in between leaves the read-out running, as
// the modal dialog is still the program's active window.
void CalibrationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        startReadout();
}

void CalibrationDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        stopReadout();
}

// Every showing starts at "5 V" and "1 mA" with no output current.
void CalibrationDialog::startReadout()
{
    // setCurrentIndex emits no activated signal, so both range handlers are invoked directly to
    // load row 0. Their setText calls fire the edit handlers, which write the same texts back into
    // row 0 and set the colours.
    potentialRangeBox->setCurrentIndex(0);
    currentRangeBox->setCurrentIndex(0);
    saveStatusLabel->clear();
    potentialRangeChanged();
    currentRangeChanged();
    // The timer is started after the edits are filled, so its first tick works on the row-0
    // calibration and a zero test current.
    readoutTimer->start();
}

void CalibrationDialog::stopReadout()
{
    // Stopping the timer first means no tick can follow the switch-off.
    readoutTimer->stop();
    if (context_.port)
        InstrumentCodec(*context_.port, DirectBusCycles).switchGalvanostatOff();
}

void CalibrationDialog::potentialRangeChanged()
{
    // By now the list shows the new row, so the edit handlers triggered here store the loaded
    // texts back into that row and leave the previous row unchanged.
    potentialZeroEdit->setText(potentialZero(potentialRangeBox->currentIndex()));
    potentialFactorEdit->setText(potentialFactor(potentialRangeBox->currentIndex()));
}

// A new current range starts at zero current.
void CalibrationDialog::currentRangeChanged()
{
    currentZeroEdit->setText(currentZero(currentRangeBox->currentIndex()));
    currentFactorEdit->setText(currentFactor(currentRangeBox->currentIndex()));
    // The test current is reset to 0, so the next tick works on the new range with zero current;
    // the unit label is switched to the new row's unit.
    outputCurrentEdit->setText(QStringLiteral("0"));
    OutputCurrentUnit->setText(testCurrentUnit(currentRangeBox->currentIndex()));
}

void CalibrationDialog::potentialZeroEdited()
{
    // Storing precedes colouring, and even a text that is not a number is stored, so the table
    // always matches the edit.
    storeAt(PotentialZeroTexts, potentialRangeBox, potentialZeroEdit);
    showCalibrationText(potentialZeroEdit, CalibrationTextKind::Zero);
}

void CalibrationDialog::potentialFactorEdited()
{
    storeAt(PotentialFactorTexts, potentialRangeBox, potentialFactorEdit);
    // Factors are checked with their own kind for potential and for current, while both groups
    // share one kind for zeros.
    showCalibrationText(potentialFactorEdit, CalibrationTextKind::PotentialFactor);
}

void CalibrationDialog::currentZeroEdited()
{
    storeAt(CurrentZeroTexts, currentRangeBox, currentZeroEdit);
    showCalibrationText(currentZeroEdit, CalibrationTextKind::Zero);
}

void CalibrationDialog::currentFactorEdited()
{
    storeAt(CurrentFactorTexts, currentRangeBox, currentFactorEdit);
    showCalibrationText(currentFactorEdit, CalibrationTextKind::CurrentFactor);
}

void CalibrationDialog::saveCalibration()
{
    // When another program holds the folder, nothing is checked or written, and the message names
    // the settings file in use.
    if (context_.readOnly) {
        // A missing Prompts object silences every error here, yet each branch still returns before
        // storing.
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"),
                                    tr("The calibration was not stored: this copy of Stepvane is read-only, "
                                       "since another copy is running with the settings file %1. It is "
                                       "used until this copy ends.")
                                        .arg(QDir::toNativeSeparators(context_.settingsFile)));
        return;
    }
    // Clearing the status before any check ensures an older success message never survives a
    // failed save.
    saveStatusLabel->clear();
    // Any non-empty message from calibrationTextError stops the save before an IniFile is created.
    if (const QString wrong = calibrationTextError(*this); !wrong.isEmpty()) {
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"), wrong);
        return;
    }
    IniFile ini(context_.settingsFile);
    settings().write(ini);
    QString error;
    // save reports failure through its result and fills error with the message shown; the status
    // label then stays empty.
    if (!ini.save(&error)) {
        if (context_.prompts)
            context_.prompts->error(QStringLiteral("Error"), error);
        return;
    }
    // The native path goes into both text and tooltip, so a path wider than the 347 px label stays
    // readable.
    saveStatusLabel->setText(
        tr("Calibration stored in %1").arg(QDir::toNativeSeparators(context_.settingsFile)));
    saveStatusLabel->setToolTip(saveStatusLabel->text());
}

void CalibrationDialog::showHelp()
{
    if (context_.platform)
        context_.platform->openHelp(QStringLiteral("calibration.html"));
}

void CalibrationDialog::readoutTick()
{
    // With no port the tick returns at once, and the panel keeps whatever it last showed.
    if (!context_.port)
        return;
    CalibrationTickInput in;
    in.potentialRange = potentialRangeBox->currentIndex();
    in.currentRange = currentRangeBox->currentIndex();
    // Test current and current calibration are read from the edits, while the potential zero and
    // factor come from the tables for the selected row. The edit handlers keep the two equal.
    in.outputCurrent = outputCurrentEdit->text();
    in.currentZero = currentZeroEdit->text();
    in.currentFactor = currentFactorEdit->text();
    in.potentialZero = potentialZero(in.potentialRange);
    in.potentialFactor = potentialFactor(in.potentialRange);
    const QString text = calibrationTick(*context_.port, in);
    // An empty result leaves the panel showing the previous read-out.
    if (!text.isEmpty())
        potentialReadout->setText(text);
}

// potentialZero(-1) gives "0". A stored text is returned as is, even when it is not a number.
QString CalibrationDialog::potentialZero(int range) const { return textAt(PotentialZeroTexts, range, "0"); }
QString CalibrationDialog::potentialFactor(int range) const
{
    return textAt(PotentialFactorTexts, range, "1");
}
// currentZero(8) gives "0" and currentFactor(8) gives "1", since the current tables end at index
// 7.
QString CalibrationDialog::currentZero(int range) const { return textAt(CurrentZeroTexts, range, "0"); }
QString CalibrationDialog::currentFactor(int range) const { return textAt(CurrentFactorTexts, range, "1"); }

void CalibrationDialog::applySettings(const CalibrationSettings& settings)
{
    // Only the tables are replaced. Edits on screen keep their text until the next range change or
    // showing reloads them.
    PotentialZeroTexts = settings.potentialZeros;
    PotentialFactorTexts = settings.potentialFactors;
    CurrentZeroTexts = settings.currentZeros;
    CurrentFactorTexts = settings.currentFactors;
}

CalibrationSettings CalibrationDialog::settings() const
{
    // Copies the four tables as they stand, invalid texts included; saveCalibration writes this
    // only after calibrationTextError has passed.
    CalibrationSettings s;
    s.potentialZeros = PotentialZeroTexts;
    s.potentialFactors = PotentialFactorTexts;
    s.currentZeros = CurrentZeroTexts;
    s.currentFactors = CurrentFactorTexts;
    return s;
}
