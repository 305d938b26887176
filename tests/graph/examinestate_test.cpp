#include "testmain.h"

#include "graph/examinestate.h"

#include <QTest>

// The zoom and cursor state between mouse events.
class ExamineStateTest : public QObject {
    Q_OBJECT

    using Texts = ExamineState::AxisTexts;
    const Texts start{"0", "100", "-1", "1"};
    const Texts zoomedOnce{"20", "40", "0", "0.5"};

private slots:
    // The first zoom keeps the axes to go back to; a zoom inside it keeps
    // them; one unzoom gives them back, a second has nothing to give.
    void zoomInsideZoomGoesBackToTheFirst()
    {
        ExamineState e;
        e.beginZoom(10, 10, "status");
        e.dragTo(50, 40);
        QVERIFY(e.zooming());
        QVERIFY(e.endZoom(60, 45, start));
        QVERIFY(!e.zooming() && e.zoomed());
        QCOMPARE(e.frame().left, 10);
        QCOMPARE(e.frame().right, 60); // the zoom goes to the release point
        QCOMPARE(e.frame().bottom, 45);
        QCOMPARE(e.statusBefore(), QStringLiteral("status"));
        e.beginZoom(5, 5, "");
        e.dragTo(30, 30);
        QVERIFY(e.endZoom(30, 30, zoomedOnce));
        QCOMPARE(e.unzoomTexts(), start);
        QCOMPARE(e.unzoom(), std::optional<Texts>(start));
        QVERIFY(!e.zoomed());
        QCOMPARE(e.unzoom(), std::nullopt);
    }

    // Whether a frame zooms is decided by the frame as last dragged: right
    // and down only; a release without a press zooms nothing.
    void framesThatDoNotZoom_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::newRow("left") << QPoint(5, 40);
        QTest::newRow("up") << QPoint(40, 5);
        QTest::newRow("not moved") << QPoint(10, 10);
    }
    void framesThatDoNotZoom()
    {
        QFETCH(QPoint, drag);
        ExamineState e;
        QVERIFY(!e.endZoom(50, 50, start));
        e.beginZoom(10, 10, "");
        e.dragTo(drag.x(), drag.y());
        QVERIFY(!e.endZoom(50, 50, start));
        QVERIFY(!e.zoomed() && !e.zooming());
        QCOMPARE(e.unzoom(), std::nullopt);
    }

    void pickShowsAndForgets()
    {
        ExamineState e;
        QCOMPARE(e.lastPick().index, qsizetype(-1));
        PointPick p;
        p.index = 7;
        p.cursorX = 30;
        p.cursorY = 40;
        e.pick(p);
        QVERIFY(e.cursorShown());
        QCOMPARE(e.cursorX(), 30);
        QCOMPARE(e.cursorY(), 40);
        e.hideCursor();
        QVERIFY(!e.cursorShown());
        QCOMPARE(e.lastPick().index, qsizetype(7)); // a redraw keeps what was picked
        e.forgetPick();
        QCOMPARE(e.lastPick().index, qsizetype(-1));
    }
};

STEPVANE_TEST(ExamineStateTest)
#include "examinestate_test.moc"
