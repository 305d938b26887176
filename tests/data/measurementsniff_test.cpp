#include "testmain.h"

#include "data/measurementsniff.h"

#include <QTest>

// Whether a file's first bytes are those of a measurement: what Open asks
// before it reads a file named ".pem".
class MeasurementSniffTest : public QObject {
    Q_OBJECT

private slots:
    void sections_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("reason"); // a part of it; empty: a measurement
        QTest::newRow("written by the program") << QByteArray("%[Setup]\r\n%Time: 0 .. 100 s\r\n") << QString();
        QTest::newRow("LF line ends") << QByteArray("%[Setup]\n%Time: 0 .. 100 s\n") << QString();
        QTest::newRow("CR line ends") << QByteArray("%[Setup]\r%Time: 0 .. 100 s\r") << QString();
        QTest::newRow("a line before the setup") << QByteArray("\r\n%[Setup]\r\n") << QString();
        QTest::newRow("no setup, description first") << QByteArray("%[Info]\r\n%a\r\n%[Data]\r\n") << QString();
        QTest::newRow("marker inside a line") << QByteArray("x %[Setup]\r\n") << QString("none of the section lines");
        QTest::newRow("marker beyond the head")
            << QByteArray(MeasurementSniffBytes, 'x') + "\n%[Setup]\n" << QString("none of the section lines");
        QTest::newRow("certificate") << QByteArray("-----BEGIN CERTIFICATE-----\nMIIB\n") << QString("it is a certificate");
        QTest::newRow("private key") << QByteArray("-----BEGIN PRIVATE KEY-----\nMIIE\n") << QString("it is a private key");
        QTest::newRow("RSA key") << QByteArray("-----BEGIN RSA PRIVATE KEY-----\n") << QString("it is a private key");
        QTest::newRow("plain text") << QByteArray("notes\n") << QString("none of the section lines");
        QTest::newRow("empty") << QByteArray() << QString("the file is empty");
    }
    void sections()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, reason);
        const QString said = notMeasurementReason(head);
        if (reason.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(reason), qPrintable(said));
    }
};

STEPVANE_TEST(MeasurementSniffTest)
#include "measurementsniff_test.moc"
