/*
 * Checks HardwareSettings and CalibrationSettings against IniFile contents built from bytes. It
 * covers what each reads from a given file, including missing, hexadecimal, out-of-range and
 * non-numeric values. It also covers the exact bytes each one writes, and that calibration texts
 * survive a write and a read back.
 */
#include "testmain.h"

#include "data/inifile.h"
#include "data/programsettings.h"

#include <QTest>

// The hardware selections and the calibration texts in the settings file.
class HardwareSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void hardwareRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("galvanostat");
        // Without a file both selections read as 0, the same as a value that is not a number.
        QTest::newRow("no file: item 0") << QByteArray() << 0 << 0;
        QTest::newRow("1 and 0") << QByteArray("[Hardware setup]\r\nTimer=1\r\nGalvanostat=0\r\n") << 1 << 0;
        // Both the $ and the 0x prefix are read as hexadecimal.
        QTest::newRow("hexadecimal") << QByteArray("[Hardware setup]\r\nTimer=$1\r\nGalvanostat=0x1\r\n") << 1 << 1;
        // A timer value of 2 reads as -1 (no selection), while 1 is kept for the galvanostat. A -1
        // in the file is kept as it stands.
        QTest::newRow("2: no selection") << QByteArray("[Hardware setup]\r\nTimer=2\r\nGalvanostat=1\r\n") << -1 << 1;
        QTest::newRow("-1 stays none") << QByteArray("[Hardware setup]\r\nTimer=0\r\nGalvanostat=-1\r\n") << 0 << -1;
        QTest::newRow("not a number: default") << QByteArray("[Hardware setup]\r\nTimer=x\r\nGalvanostat=1\r\n") << 0 << 1;
    }
    void hardwareRead()
    {
        QFETCH(QByteArray, ini);
        const HardwareSettings s = HardwareSettings::read(IniFile::fromBytes(ini));
        QTEST(s.timer, "timer");
        QTEST(s.galvanostat, "galvanostat");
    }

    void hardwareWrite()
    {
        IniFile ini = IniFile::fromBytes("");
        // The fields are the timer, then the galvanostat, and -1 is written as is.
        HardwareSettings{1, -1}.write(ini);
        QCOMPARE(ini.toBytes(), QByteArray("[Hardware setup]\r\nTimer=1\r\nGalvanostat=-1\r\n"));
    }

    // Missing keys read as "0" and "1"; present ones as they stand.
    void calibrationRead()
    {
        // Values are kept as raw text, even x, so any checking of them happens where the settings
        // are used.
        const CalibrationSettings s = CalibrationSettings::read(IniFile::fromBytes(
            "[Current calibration]\r\nFactor 6=1.02\r\nZero 7=x\r\n[Potential calibration]\r\nZero 1=-3\r\n"));
        // Index 6 of the current factors comes from the key Factor 6, so the array indices match
        // the numbers in the key names.
        QCOMPARE(s.currentFactors[6], QStringLiteral("1.02"));
        QCOMPARE(s.currentZeros[7], QStringLiteral("x"));
        QCOMPARE(s.potentialZeros[1], QStringLiteral("-3"));
        QCOMPARE(s.currentZeros[6], QStringLiteral("0"));
        QCOMPARE(s.potentialFactors[3], QStringLiteral("1"));
    }

    // All 24 keys, current section first, Zero before Factor for each range.
    void calibrationWriteOrder()
    {
        IniFile ini = IniFile::fromBytes("");
        CalibrationSettings().write(ini);
        QByteArray expected = "[Current calibration]\r\n";
        // Eight current ranges and four potential ranges, with defaults 0 and 1.
        for (int i = 0; i < 8; ++i)
            expected += "Zero " + QByteArray::number(i) + "=0\r\nFactor " + QByteArray::number(i) + "=1\r\n";
        expected += "\r\n[Potential calibration]\r\n"; // a blank line between sections
        for (int i = 0; i < 4; ++i)
            expected += "Zero " + QByteArray::number(i) + "=0\r\nFactor " + QByteArray::number(i) + "=1\r\n";
        QCOMPARE(ini.toBytes(), expected);
    }

    // Distinct texts in every field come back in their own place.
    void calibrationRoundTrip()
    {
        CalibrationSettings s;
        // Each field and index gets its own text, so a swapped array or an off-by-one key would
        // show up in the comparison.
        for (int i = 0; i < 8; ++i) {
            s.currentZeros[i] = QStringLiteral("cz%1").arg(i);
            s.currentFactors[i] = QStringLiteral("cf%1").arg(i);
        }
        for (int i = 0; i < 4; ++i) {
            s.potentialZeros[i] = QStringLiteral("pz%1").arg(i);
            s.potentialFactors[i] = QStringLiteral("pf%1").arg(i);
        }
        IniFile ini = IniFile::fromBytes("");
        s.write(ini);
        // Reading from the written bytes, not from the same IniFile, checks the saved form itself.
        const CalibrationSettings back = CalibrationSettings::read(IniFile::fromBytes(ini.toBytes()));
        QCOMPARE(back.currentZeros, s.currentZeros);
        QCOMPARE(back.currentFactors, s.currentFactors);
        QCOMPARE(back.potentialZeros, s.potentialZeros);
        QCOMPARE(back.potentialFactors, s.potentialFactors);
    }
};

STEPVANE_TEST(HardwareSettingsTest)
#include "hardwaresettings_test.moc"
