// A measurement that the system tells to end: assembles the program over the
// simulated instrument in the folder named on the command line, starts a run
// and answers SIGTERM, SIGHUP and SIGINT as the program does. It prints
// "running" once the run has stored points, and when the program has ended
// the points it stored (their count), whether the galvanostat is still on,
// and the last register written on the bus ("AE=00": the galvanostat off).
//
// Usage: terminated_run_program FOLDER
#include "instrument/buscycles.h"
#include "instrument/sim/simulatedinstrument.h"
#include "support/scriptedprompts.h"
#include "support/windowcontrols.h"
#include "ui/application.h"
#include "ui/mainwindow.h"
#include "commands/terminationsignals.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// The simulated instrument with the registers written on its bus, read off
// the driver's strobes: an address strobe latches the data lines as the
// address, a write strobe writes them.
class WrittenRegisters final : public PortIo {
public:
    explicit WrittenRegisters(SimulatedInstrument& sim) : sim_(sim) {}
    quint8 lastAddress = 0, lastValue = 0;

    quint8 read(quint16 port) override { return sim_.read(port); }
    void write(quint16 port, quint8 value) override
    {
        if (port == mobrixports::DataPort)
            data_ = value;
        else if (port == mobrixports::ControlPort && value == 0x04)
            address_ = data_;
        else if (port == mobrixports::ControlPort && value == 0x08)
            lastAddress = address_, lastValue = data_;
        sim_.write(port, value);
    }
    QString deviceName() const override { return sim_.deviceName(); }

private:
    SimulatedInstrument& sim_;
    quint8 data_ = 0, address_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    SimulatedInstrument instrument(SimulatedInstrument::realTimeOptions());
    WrittenRegisters bus(instrument);
    ScriptedPrompts prompts;
    FakePlatform platform;
    ApplicationSetup setup;
    setup.settingsFolder = QString::fromLocal8Bit(argv[1]);
    setup.port = &bus;
    setup.prompts = &prompts;
    setup.platform = &platform;
    TerminationSignals termination;
    qint32 stored = -1;
    {
        StepvaneApplication program(setup);
        MainWindow& w = program.mainWindow();
        QObject::connect(&termination, &TerminationSignals::received, [&] {
            w.endBySignal();
            stored = w.document().points().size();
            QCoreApplication::quit();
        });
        controls(w).periodEdit->setText(QStringLiteral("10")); // ms
        w.applyPeriodField();
        controls(w).currentEdit->setText(QStringLiteral("100"));
        controls(w).runButton->click();
        if (!w.runInProgress())
            return 3;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (w.document().points().size() > 5) {
                std::printf("running\n");
                std::fflush(stdout);
                poll.stop();
            }
        });
        poll.start(20);
        app.exec();
    }
    std::printf("%d\n%d\n%02X=%02X\n", int(stored), int(instrument.galvanostatOn()), bus.lastAddress,
                bus.lastValue);
    return prompts.unexpected.isEmpty() ? 0 : 4;
}
