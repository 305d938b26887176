#include "testmain.h"

#include "ui/portchoice.h"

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

};

STEPVANE_TEST(PortChoiceTest)
#include "portchoice_test.moc"
