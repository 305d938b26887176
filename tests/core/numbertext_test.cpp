/*
 * Table-driven QTest cases for the numtext helpers and the mobrix unit tables. Each *_data slot
 * lists named rows, and its partner slot fetches one row, calls a single helper and compares the
 * result. The helpers covered parse a number while reporting where it fails, print with fixed
 * decimals or with a count of significant digits, and round to int.
 */
#include "testmain.h"

#include "core/mobrixtypes.h"
#include "core/numbertext.h"

#include <QTest>
#include <cmath>

class NumberTextTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // errorPos is 0 when the whole text is a number. Otherwise it is the 1-based position of
        // the first character that cannot belong to one, or one past the end when the text stops
        // too early, and value is then 0.0. For example, "12,5" gives 3 for the comma and "1e+"
        // gives 4.
        QTest::addColumn<int>("errorPos");
        // Leading blanks are skipped, but a trailing blank is refused at its own position, 5 in
        // "12.5 ".
        QTest::newRow("leading blank") << " 12.5" << 12.5 << 0;
        QTest::newRow("trailing blank") << "12.5 " << 0.0 << 5;
        QTest::newRow("decimal comma") << "12,5" << 0.0 << 3;
        QTest::newRow("point first") << ".5" << 0.5 << 0;
        QTest::newRow("point last") << "5." << 5.0 << 0;
        QTest::newRow("exponent") << "1e3" << 1000.0 << 0;
        QTest::newRow("exponent sign") << "-2.5E-2" << -0.025 << 0;
        QTest::newRow("plus sign") << "+7" << 7.0 << 0;
        QTest::newRow("no exponent digits") << "1e" << 0.0 << 3;
        QTest::newRow("exponent sign only") << "1e+" << 0.0 << 4;
        QTest::newRow("empty") << "" << 0.0 << 1;
        QTest::newRow("blanks only") << "   " << 0.0 << 4;
        QTest::newRow("sign only") << "-" << 0.0 << 2;
        QTest::newRow("point only") << "." << 0.0 << 2;
        QTest::newRow("letter") << "1x" << 0.0 << 2;
        QTest::newRow("two points") << "1.2.3" << 0.0 << 4;
        QTest::newRow("inner blank") << "1 2" << 0.0 << 2;
        QTest::newRow("tab is not a blank") << "\t1" << 0.0 << 1;
        QTest::newRow("hex is not taken") << "0x10" << 0.0 << 2;
        QTest::newRow("inf is not taken") << "inf" << 0.0 << 1;
        // An overflowing exponent is reported at 2, where the number starts after the skipped
        // blank. An underflow in the next row is accepted as 0.
        QTest::newRow("too large") << " 1e999" << 0.0 << 2;
        QTest::newRow("too small is zero") << "1e-999" << 0.0 << 0;
        QTest::newRow("non-latin character") << QString::fromUtf8("1\u20ac") << 0.0 << 2;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, errorPos);
        const auto r = numtext::parseNumber(text);
        QCOMPARE(r.errorPos, errorPos);
        QCOMPARE(r.value, value);
    }

    void fixed_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("four decimals") << 0.1 << 4 << "0.1000";
        QTest::newRow("rounds") << 12.3456 << 3 << "12.346";
        // With 0 decimals no point is written, and 2.5 becomes 2 because a half goes to the even
        // neighbour.
        QTest::newRow("no point at 0") << 2.5 << 0 << "2";
        QTest::newRow("negative") << -0.25 << 2 << "-0.25";
        // A negative value that rounds to zero loses its minus sign, and so does -0.0 itself.
        QTest::newRow("negative rounding to zero") << -0.0001 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
        QTest::newRow("large, no exponent") << 1e20 << 0 << "100000000000000000000";
        QTest::newRow("small, no exponent") << 1.5e-7 << 8 << "0.00000015";
    }
    void fixed()
    {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(numtext::fixedText(x, decimals), text);
    }

    void formatStr_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        // digits counts significant digits, and the decimals follow from the magnitude: 0.012345
        // gets 4 decimals for 3 digits. Digits in front of the point are never cut, so 12345 with
        // 2 stays 12345.
        QTest::newRow("small") << 0.012345 << 3 << "0.0123";
        QTest::newRow("hundreds") << 123.4 << 3 << "123";
        QTest::newRow("units") << 5.0 << 3 << "5.00";
        QTest::newRow("more digits than asked") << 12345.0 << 2 << "12345";
        QTest::newRow("negative") << -3.14159 << 1 << "-3";
        QTest::newRow("zero") << 0.0 << 4 << "0";
        // 9.99 has one digit before the point, so 2 digits mean 1 decimal. Rounding then carries
        // the value to 10.0 rather than recomputing the decimals to give 10.
        QTest::newRow("decimals chosen before rounding") << 9.99 << 2 << "10.0";
        QTest::newRow("tiny") << 1e-7 << 2 << "0.00000010";
        QTest::newRow("infinite does not hang") << HUGE_VAL << 3 << "inf";
    }
    void formatStr()
    {
        QFETCH(double, x);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(numtext::formatStr(x, digits), text);
    }

    // The current panel's form: four significant digits, no trailing zeros
    // (and no point left alone), integers untouched.
    void significantText_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("one decimal") << 12.5 << "12.5";
        QTest::newRow("rounded") << 123.456 << "123.5";
        QTest::newRow("tiny") << 0.0001 << "0.0001";
        QTest::newRow("negative") << -100.0 << "-100";
        QTest::newRow("large keeps its zeros") << 10000.0 << "10000";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void significantText()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(numtext::significantText(x, 4), text);
    }

    void nearestHalvesToEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        // Halves go to the even neighbour: 136.5 to 136, 137.5 to 138 and -2.5 to -2. NaN maps to
        // 0, and values beyond int range clamp to INT_MAX.
        QTest::newRow("136.5") << 136.5 << 136;
        QTest::newRow("137.5") << 137.5 << 138;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("2.6") << 2.6 << 3;
        QTest::newRow("NaN") << std::nan("") << 0;
        QTest::newRow("huge") << 1e30 << INT_MAX;
    }
    void nearestHalvesToEven()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QCOMPARE(numtext::nearestInt(x), n);
    }

    void intTextAndUnits()
    {
        QCOMPARE(numtext::intText(-42), QStringLiteral("-42"));
        QCOMPARE(numtext::intText(0), QStringLiteral("0"));
        // 2 typed in "h" is 7200 s; 0.25 V shown in "mV" reads 250.
        QCOMPARE(2 * mobrix::TimeUnitFactors[3], 7200.0);
        QCOMPARE(0.25 / mobrix::PotentialUnitFactors[0], 250.0);
        // factorAt returns its third argument when the index falls outside the table, whether
        // below it (-1) or past it (5). Otherwise it returns the table's entry, 1e-9 at index 1.
        QCOMPARE(mobrix::factorAt(mobrix::CurrentUnitFactors, -1, 0.0), 0.0);
        QCOMPARE(mobrix::factorAt(mobrix::CurrentUnitFactors, 5, 0.0), 0.0);
        QCOMPARE(mobrix::factorAt(mobrix::CurrentUnitFactors, 1, 0.0), 1e-9);
    }
};

STEPVANE_TEST(NumberTextTest)
#include "numbertext_test.moc"
