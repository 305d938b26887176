/*
 * Checks the About box at three font scales. Once shown, the box must be at least 298 by 159. Each
 * of six controls must lie inside the box, be no smaller than its size hint and overlap no other
 * control.
 */
#include "testmain.h"

#include "ui/aboutbox.h"
#include "support/windowcontrols.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The About box keeps every text whole and apart, also with a larger font.
class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void textsFitAndDoNotOverlap_data()
    {
        QTest::addColumn<double>("fontScale");
        QTest::newRow("system font") << 1.0;
        QTest::newRow("font 1.5 times larger") << 1.5;
        QTest::newRow("font twice as large") << 2.0;
    }
    void textsFitAndDoNotOverlap()
    {
        QFETCH(double, fontScale);
        AboutBox box;
        QFont font = box.font();
        font.setPointSizeF(font.pointSizeF() * fontScale);
        box.setFont(font);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.width() >= 298 && box.height() >= 159);

        const QList<QWidget*> parts{controls(box).ProgramIcon, controls(box).ProductName, controls(box).Version,
                                    controls(box).Comments,    controls(box).Copyright,   controls(box).OKButton};
        // Each control's rectangle is mapped into box coordinates, so nested widgets are compared
        // on one frame.
        auto inBox = [&](QWidget* w) { return QRect(w->mapTo(&box, QPoint(0, 0)), w->size()); };
        for (QWidget* w : parts) {
            QVERIFY2(box.rect().contains(inBox(w)), qPrintable(w->objectName()));
            QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                     qPrintable(w->objectName()));
        }
        // Each pair is tested once, because j starts after i; six controls give 15 checks.
        for (qsizetype i = 0; i < parts.size(); ++i)
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                QVERIFY2(!inBox(parts[i]).intersects(inBox(parts[j])),
                         qPrintable(parts[i]->objectName() + " / " + parts[j]->objectName()));
    }
};

STEPVANE_TEST(AboutBoxTest)

#include "about_test.moc"
