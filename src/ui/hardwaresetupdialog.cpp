/*
 * Builds a fixed-layout dialog with two group boxes, each holding a list of configurations and a
 * status label. While the program shows the dialog, a 200 ms timer calls probeTick, which probes
 * the rows currently selected through the shared port and writes the outcome into each status
 * label. The lists hold the only state: timerSelection and galvanostatSelection read them on every
 * call, and applySettings and settings copy the rows in and out of HardwareSettings.
 */
#include "hardwaresetupdialog.h"

#include "data/programsettings.h"
#include "instrument/hardwareprobe.h"
#include "instrument/buscycles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

// Sets the objectName and hands back the same pointer, so creating, naming and storing a control
// fit in one expression; object must not be null.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Selecting a row that the list does not have leaves it without a selection.
void selectRow(QComboBox* list, int row)
{
    // A row outside the list, such as 5 for a two-row list or -1, becomes -1, which leaves the box
    // empty; timerSelection and galvanostatSelection then report -1.
    list->setCurrentIndex(row >= 0 && row < list->count() ? row : -1);
}

} // namespace

HardwareSetupDialog::HardwareSetupDialog(PortIo& port, QWidget* parent) : QDialog(parent), port_(port)
{
    setObjectName(QStringLiteral("DetSet"));
    setWindowTitle(tr("Hardware setup"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The children are placed by absolute geometry with no layout, so the dialog keeps this one
    // size.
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
        // The popup is widened to its longest entry plus 8 px, so entries wider than the 300 px
        // box are not cut off when the list opens.
        c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 8);
        return c;
    };
    auto status = [](QGroupBox* g, const char* name) {
        // The label starts with its own object name as text until the first probe tick replaces
        // it.
        auto* l = named(new QLabel(QLatin1String(name), g), name);
        l->setGeometry(318, 25, 68, 17);
        return l;
    };
    timerGroup = group("GroupBox1", tr("Timer"), 8);
    timerBox = list(timerGroup, "ComboBox1",
                    {QStringLiteral("Mobrix2 (LPT1): CLK-510 (address $84)"),
                     QStringLiteral("Mobrix: CLK-77 (address $100)")});
    timerStatus = status(timerGroup, "Label1");
    galvanostatGroup = group("GroupBox2", tr("Galvanostat"), 72);
    galvanostatBox = list(galvanostatGroup, "ComboBox2",
                          {QStringLiteral("Mobrix2 (LPT1): GSX-310 ($AE), QLM-640 ($F8)"),
                           QStringLiteral("Mobrix: GSX-520 ($114), WVF-330 ($110), QLM-350 ($106)")});
    galvanostatStatus = status(galvanostatGroup, "Label2");

    cancelButton = named(new QPushButton(tr("&Cancel"), this), "Button2");
    cancelButton->setGeometry(244, 144, 75, 25);
    okButton = named(new QPushButton(tr("&OK"), this), "Button1");
    okButton->setGeometry(325, 144, 75, 25);
    // Being the default button, OK is pressed by Enter.
    okButton->setDefault(true);
    // Neither button restores or confirms anything: the lists are in force.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    probeTimer = named(new QTimer(this), "Timer1");
    // Only startProbing starts the timer, and only stopProbing stops it.
    probeTimer->setInterval(200);
    connect(probeTimer, &QTimer::timeout, this, &HardwareSetupDialog::probeTick);
}

void HardwareSetupDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show or hide made by the program starts or stops probing; spontaneous events from the
    // window system, such as minimizing, leave the timer as it is.
    if (!event->spontaneous())
        startProbing();
}

void HardwareSetupDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        stopProbing();
}

void HardwareSetupDialog::startProbing() { probeTimer->start(); }

void HardwareSetupDialog::stopProbing() { probeTimer->stop(); }

void HardwareSetupDialog::probeTick()
{
    // The probes of the ready check, with this dialog's bus cycles (the same
    // driver); the CLK-510 probe leaves the timer counting.
    timerStatus->setText(moduleStatusText(probeTimerSelection(port_, timerSelection()), timerStatus->text()));
    galvanostatStatus->setText(moduleStatusText(probeGalvanostatSelection(port_, galvanostatSelection()),
                                                galvanostatStatus->text()));
}

int HardwareSetupDialog::timerSelection() const { return timerBox->currentIndex(); }

int HardwareSetupDialog::galvanostatSelection() const { return galvanostatBox->currentIndex(); }

void HardwareSetupDialog::applySettings(const HardwareSettings& settings)
{
    selectRow(timerBox, settings.timer);
    selectRow(galvanostatBox, settings.galvanostat);
}

HardwareSettings HardwareSetupDialog::settings() const
{
    HardwareSettings s;
    // The rows as they stand now, -1 where a list has no selection.
    s.timer = timerBox->currentIndex();
    s.galvanostat = galvanostatBox->currentIndex();
    return s;
}
