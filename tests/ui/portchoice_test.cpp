#include "testmain.h"

#include "core/monotonicclock.h"
#include "instrument/buscycles.h"
#include "instrument/sim/simulatedinstrument.h"
#include "commands/portchoice.h"

#include <QTest>

// The port backend named on the command line.
class PortChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void makePortIo_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("device");
        QTest::newRow("sim") << "sim" << "simulated instrument";
        QTest::newRow("sim with a load") << "sim:load=10k" << "simulated instrument";
        QTest::newRow("sim with a bad load") << "sim:load=ten" << "";
        QTest::newRow("sim with another option") << "sim:cell" << "";
        QTest::newRow("ppdev") << "ppdev" << "/dev/parport0";
        QTest::newRow("ppdev named") << "ppdev:/dev/parport1" << "/dev/parport1";
        QTest::newRow("devport") << "devport" << "/dev/port";
        QTest::newRow("ppdev without a device") << "ppdev:" << "";
        QTest::newRow("unknown") << "lpt1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void makePortIo()
    {
        QFETCH(QString, choice);
        QFETCH(QString, device);
        QString error = QStringLiteral("stale");
        const std::unique_ptr<PortIo> io = ::makePortIo(choice, &error);
        if (device.isEmpty()) {
            QVERIFY(!io);
            QVERIFY(error.contains(QStringLiteral("\"%1\"").arg(choice)));
            QVERIFY(error.contains(QLatin1String("ppdev:/dev/parportN")));
        } else {
            QVERIFY(io);
            QVERIFY(error.isEmpty());
            QCOMPARE(io->deviceName(), device);
        }
    }

    // The calibration load replaces the cell; plain "sim" keeps the cell.
    void simulatorLoad_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("ohms"); // -1: the cell
        QTest::newRow("cell") << "sim" << -1.0;
        QTest::newRow("10k") << "sim:load=10k" << 10e3;
        QTest::newRow("4.7k") << "sim:load=4.7k" << 4.7e3;
        QTest::newRow("1M") << "sim:load=1M" << 1e6;
        QTest::newRow("470") << "sim:load=470" << 470.0;
        QTest::newRow("short") << "sim:load=0" << 0.0;
    }
    void simulatorLoad()
    {
        QFETCH(QString, choice);
        QFETCH(double, ohms);
        const std::unique_ptr<PortIo> io = ::makePortIo(choice, nullptr);
        auto* sim = dynamic_cast<SimulatedInstrument*>(io.get());
        QVERIFY(sim);
        const std::optional<double> load = sim->cell().parameters().load;
        QCOMPARE(load.value_or(-1.0), ohms);
    }

    // The program's simulated instrument carries the documented range
    // errors: a short on "5 V" reads code 2048 + 4 (the mean of noisy codes).
    void programSimulatorIsWorthCalibrating()
    {
        const std::unique_ptr<PortIo> io = ::makePortIo(QStringLiteral("sim:load=0"), nullptr);
        QVERIFY(io);
        busWrite(*io, 0x96, 8); // "5 V"
        double sum = 0.0;
        for (int i = 0; i < 200; ++i) {
            busWrite(*io, 0x97, 0);
            quint8 status = 0xFF;
            for (int poll = 0; poll < 100 && status >= 16; ++poll)
                status = busRead(*io, 0x95);
            sum += status * 256 + busRead(*io, 0x94);
        }
        QVERIFY2(qAbs(sum / 200 - (2048 + RangeErrors::documented().potential[0].zeroCodes)) < 0.5,
                 qPrintable(QString::number(sum / 200)));
    }

    // The card timer's time is the PC's steady clock; the program's
    // simulated cell must live on that same clock, or a run timed by the
    // card sees its transition at the wrong time. The program's instrument
    // takes its time from the card timer's clock, and an instrument in
    // real time follows its time source to the nanosecond (here one the
    // test moves, so no clock of the wall is read).
    void programSimulatorKeepsTheCardTimersClock()
    {
        const SimulatedInstrument::Options program = SimulatedInstrument::realTimeOptions();
        QCOMPARE(int(program.timeMode), int(SimulatedInstrument::TimeMode::RealTime));
        qint64 (*const* source)() = program.realTimeNs.target<qint64 (*)()>();
        QVERIFY(source);
        QVERIFY(*source == &SteadyClock::nanoseconds);

        qint64 now = 5'000'000'000;
        SimulatedInstrument::Options options = program;
        options.realTimeNs = [&now] { return now; };
        options.accessSeconds = 0; // an access waits for no time to pass
        SimulatedInstrument sim(options);
        sim.read(0x378);
        const double first = sim.seconds();
        now += 30'000'000; // 30 ms
        sim.read(0x378);
        QCOMPARE(sim.seconds() - first, 0.030);
    }

    void ohms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("ohms");
        QTest::newRow("plain") << "2200" << true << 2200.0;
        QTest::newRow("kilo") << "2.2k" << true << 2200.0;
        QTest::newRow("mega") << "3M" << true << 3e6;
        QTest::newRow("negative") << "-1k" << false << 0.0;
        QTest::newRow("unit only") << "k" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank first") << " 10" << false << 0.0;
        QTest::newRow("other suffix") << "10R" << false << 0.0;
        QTest::newRow("too large") << "1e308M" << false << 0.0;
    }
    void ohms()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<double> ohms = parseOhms(text);
        QCOMPARE(ohms.has_value(), valid);
        if (valid)
            QTEST(*ohms, "ohms");
    }
};

STEPVANE_TEST(PortChoiceTest)
#include "portchoice_test.moc"
