/*
 * Checks checkRunFields, which turns the text and choices in a run's fields into a run request or
 * names the one field that refuses it. The data-driven test fills in a current, program lines and
 * a program refusal. It fixes the other fields (current in nA, potential in mV, a 0.2 span, a 60 s
 * time limit, working mode row 1, stop at the time limit) and compares the refusing field, a piece
 * of the message and, when the check passes, the request. A second test shows that program numbers
 * given without a unit take the current field's unit and the potential unit.
 */
#include "testmain.h"

#include "engine/runfields.h"

#include <QTest>

// The fields of a run to its request, the one rule the window's Run and
// `stepvane measure` both follow: which field refuses, in which order, and
// what the request carries.
class RunFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the current text, the program lines and any refusal made before the lines
    // were read. It then gives the field expected to refuse, a piece of its message, and, on
    // success, the request's current in amperes and its number of steps.
    void checks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("program");
        QTest::addColumn<QString>("programRefused");
        QTest::addColumn<int>("field");   // RunFieldsCheck::Field
        QTest::addColumn<QString>("said"); // a part of the message
        QTest::addColumn<double>("amperes");
        QTest::addColumn<int>("steps");
        using F = RunFieldsCheck::Field;
        // A program line that does not parse; the first rows pair it with a valid current to show
        // the program is then not looked at.
        const QStringList bad{"Level 100,x"};
        // "100" in the nA unit becomes 100e-9 A, and the request carries no program steps.
        QTest::newRow("a current") << "100" << bad << "" << int(F::None) << "" << 100e-9 << 0;
        // The current is checked before the program, which it makes unused.
        QTest::newRow("not a number") << "1O0" << bad << "" << int(F::Current) << "is not a number" << 0.0 << 0;
        // 5e6 nA is 5 mA; the check rejects it against the instrument's largest range.
        QTest::newRow("beyond the largest range")
            << "5e6" << bad << "" << int(F::Current) << "outside the instrument's largest range" << 0.0 << 0;
        // With an empty current field the program is used: two Level lines give two steps.
        QTest::newRow("the program runs") << "" << QStringList{"Level 100,10", "Level -100,5"} << ""
                                          << int(F::None) << "" << 0.0 << 2;
        // The refusal message starts with a fixed sentence and then names the failing line.
        QTest::newRow("the program cannot run")
            << "" << bad << "" << int(F::Program) << "The current program cannot run.\n\nLine 1" << 0.0 << 0;
        // A refusal text set in the fields is enough to refuse the program, even with no lines at
        // all, and its text follows the fixed sentence.
        QTest::newRow("the memo refused before its lines were read")
            << "" << QStringList{} << "too many lines" << int(F::Program)
            << "The current program cannot run.\n\ntoo many lines" << 0.0 << 0;
        // A program with only a comment line passes with no steps and a current of 0 A.
        QTest::newRow("no command: a run at 0 A") << "" << QStringList{"; a note"} << "" << int(F::None) << ""
                                                  << 0.0 << 0;
    }
    void checks()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, program);
        QFETCH(QString, programRefused);
        QFETCH(int, field);
        QFETCH(QString, said);
        QFETCH(double, amperes);
        QFETCH(int, steps);
        RunFields fields;
        fields.current = current;
        // Row 1 of the current unit list is nA, so every current number here is scaled by 1e-9.
        fields.currentUnitRow = 1; // nA
        fields.program = program;
        fields.programRefused = programRefused;
        // A potential factor of 0.001 goes with the mV unit: the axis works in volts, and a number
        // in mV is multiplied by it.
        fields.axes.potFactor = 0.001;
        fields.axes.potentialSpan = 0.2;
        fields.axes.timeMax = 60;
        fields.potentialUnit = "mV";
        fields.workingModeRow = 1;
        fields.stopIfMaxTime = true;
        const RunFieldsCheck check = checkRunFields(fields);
        QCOMPARE(int(check.field), field);
        QVERIFY2(check.error.contains(said), qPrintable(check.error));
        // ok() and an empty error must agree for every row; the request is only compared when the
        // check passes.
        QCOMPARE(check.ok(), check.error.isEmpty());
        if (!check.ok())
            return;
        QCOMPARE(check.request.current, amperes);
        QCOMPARE(int(check.request.program.size()), steps);
        QCOMPARE(check.request.potentialSpan, 0.2);
        QCOMPARE(check.request.timeMax, 60.0);
        QCOMPARE(check.request.workingModeRow, 1);
        QVERIFY(check.request.stopIfMaxTime);
        if (steps > 0)
            QCOMPARE(check.request.program.front().startCurrent, 100e-9); // "100" in the field's nA
    }

    // Numbers of a program without their own unit are in the current field's
    // unit and the potential axis's.
    void unitsFromTheFields()
    {
        RunFields fields;
        // Row 2 is uA, so "2" in the program becomes 2e-6 A.
        fields.currentUnitRow = 2; // uA
        fields.program = {"Level 2,10,150"};
        fields.axes.potFactor = 1.0;
        fields.potentialUnit = "V";
        const RunFieldsCheck check = checkRunFields(fields);
        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(check.units.currentUnit, QStringLiteral("uA"));
        QCOMPARE(check.units.potentialUnit, QStringLiteral("V"));
        QCOMPARE(check.request.program.front().startCurrent, 2e-6);
        // The third number of the Level line is the limit; with the potential in V and a factor of
        // 1.0 it stays 150.
        QCOMPARE(*check.request.program.front().limit, 150.0);
    }
};

STEPVANE_TEST(RunFieldsTest)
#include "runfields_test.moc"
