/*
 * Builds the "Hardware setup" dialog: a list for the timer module and one for the galvanostat,
 * each with a status label. While the dialog is shown, a 200 ms timer probes the modules picked in
 * the lists over the shared PortIo and writes each result into its label through moduleStatusText.
 * The lists' selected rows are the settings: applySettings selects rows from HardwareSettings, and
 * settings() reads them back. OK and Cancel only close the dialog.
 */
#include "detsetup.h"

#include "data/programsettings.h"
#include "instrument/hardwareprobe.h"
#include "instrument/mobrixports.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Selecting a row that the list does not have leaves it without a selection.
void selectRow(QComboBox* list, int row)
{
    // A row beyond the list, such as 2 or -5 in a two-row list, becomes -1.
    list->setCurrentIndex(row >= 0 && row < list->count() ? row : -1);
}

} // namespace

TDetSet::TDetSet(PortIo& port, QWidget* parent) : QDialog(parent), port_(port)
{
    setObjectName(QStringLiteral("DetSet"));
    setWindowTitle(tr("Hardware setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(408, 179);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12); // as the main window's fields and lists
    setFont(font);

    auto group = [this](const char* name, const QString& caption, int y) {
        auto* g = named(new QGroupBox(caption, this), name);
        g->setGeometry(8, y, 392, 57);
        return g;
    };
    auto list = [](QGroupBox* g, const char* name, const QStringList& items) {
        auto* c = named(new QComboBox(g), name);
        c->addItems(items);
        c->setGeometry(10, 22, 300, 23);
        // The drop-down is at least as wide as its widest entry plus 8 pixels, so long module
        // names are not cut off in a 300-pixel box.
        c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 8);
        return c;
    };
    auto status = [](QGroupBox* g, const char* name) {
        // The label shows its own name until the first probe, 200 ms after showing, replaces it.
        auto* l = named(new QLabel(QLatin1String(name), g), name);
        l->setGeometry(318, 25, 68, 17);
        return l;
    };
    GroupBox1 = group("GroupBox1", tr("Timer"), 8);
    ComboBox1 = list(GroupBox1, "ComboBox1",
                     {QStringLiteral("Mobrix2 (LPT1): CLK-510 (address $84)"),
                      QStringLiteral("Mobrix: CLK-77 (address $100)")});
    Label1 = status(GroupBox1, "Label1");
    GroupBox2 = group("GroupBox2", tr("Galvanostat"), 72);
    ComboBox2 = list(GroupBox2, "ComboBox2",
                     {QStringLiteral("Mobrix2 (LPT1): GSX-310 ($AE), QLM-640 ($F8)"),
                      QStringLiteral("Mobrix: GSX-520 ($114), WVF-330 ($110), QLM-350 ($106)")});
    Label2 = status(GroupBox2, "Label2");

    Button2 = named(new QPushButton(tr("&Cancel"), this), "Button2");
    Button2->setGeometry(244, 144, 75, 25);
    Button1 = named(new QPushButton(tr("&OK"), this), "Button1");
    Button1->setGeometry(325, 144, 75, 25);
    Button1->setDefault(true);
    // Neither button restores or confirms anything: the lists are in force.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TDetSet::Timer1Timer);
}

void TDetSet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show and hide events come from the window system, for example on minimising;
    // they neither start nor stop probing, so only showing and hiding by the program do.
    if (!event->spontaneous())
        FormShow();
}

void TDetSet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TDetSet::FormShow() { Timer1->start(); }

void TDetSet::FormHide() { Timer1->stop(); }

void TDetSet::Timer1Timer()
{
    // The probes of the ready check, with this dialog's bus cycles (the same
    // driver); the CLK-510 probe leaves the timer counting.
    Label1->setText(moduleStatusText(probeTimerSelection(port_, timerSelection()), Label1->text()));
    // The label's current text goes to moduleStatusText along with the probe result.
    Label2->setText(
        moduleStatusText(probeGalvanostatSelection(port_, galvanostatSelection()), Label2->text()));
}

int TDetSet::timerSelection() const { return ComboBox1->currentIndex(); }

int TDetSet::galvanostatSelection() const { return ComboBox2->currentIndex(); }

void TDetSet::applySettings(const HardwareSettings& settings)
{
    selectRow(ComboBox1, settings.timer);
    selectRow(ComboBox2, settings.galvanostat);
}

HardwareSettings TDetSet::settings() const
{
    HardwareSettings s;
    // A list without a selection gives -1, and that is what is stored.
    s.timer = ComboBox1->currentIndex();
    s.galvanostat = ComboBox2->currentIndex();
    return s;
}
