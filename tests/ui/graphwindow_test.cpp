#include "testmain.h"

#include "graph/plotcanvas.h"
#include "support/programfixture.h"
#include "ui/sdimain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The graph of the main window: the zero marker, coalesced redraws and the
// picture following the window's size.
class GraphWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    TSDIAppForm& w() { return fx->main(); }

    void designSize()
    {
        w().Panel2->resize(539, 425); // the plot at 64,56 and 451 × 273
        QCOMPARE(w().PaintBox2->size(), QSize(451, 273));
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    void zeroMarker_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("top");
        QTest::newRow("-1..1 V") << "-1" << "1" << true << 186; // row 136 + 56 - 6
        QTest::newRow("0..1 V") << "0" << "1" << false << 0;
    }
    void zeroMarker()
    {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(bool, shown);
        designSize();
        w().ComboBox1->setCurrentIndex(1);
        w().Edit2->setText(min);
        w().Edit3->setText(max);
        w().DrawGraph();
        QCOMPARE(w().Label9->isVisibleTo(w().Panel2), shown);
        if (shown) {
            QTEST(w().Label9->y(), "top");
            QCOMPARE(w().PaintBox2->image().pixelColor(200, 136), QColor(128, 128, 128));
        }
        QCOMPARE(w().Label5->text(), max);
        QCOMPARE(w().Label6->text(), min);
        QCOMPARE(w().Label7->text(), QStringLiteral("0"));
        QCOMPARE(w().Label8->text(), QStringLiteral("100"));
    }

    // Three requests 30 ms apart give one redraw, 100 ms after the first.
    void redrawRequestsCoalesce()
    {
        QTRY_VERIFY(!w().Timer2->isActive()); // the start-up redraw is done
        QSignalSpy fired(w().Timer2, &QTimer::timeout);
        QElapsedTimer clock;
        clock.start();
        w().Edit7->setText(QStringLiteral("10"));
        QTest::qWait(30);
        w().Edit7->setText(QStringLiteral("20"));
        QTest::qWait(30);
        w().ComboBox4->setCurrentIndex(0);
        emit w().ComboBox4->activated(0);
        QTRY_COMPARE(fired.count(), 1);
        QVERIFY(clock.elapsed() >= 95);
        QTest::qWait(150);
        QCOMPARE(fired.count(), 1);
        QCOMPARE(w().Damping, 0.2);
    }

    // The picture is rebuilt at the new size after a resize.
    void redrawnAtNewSize()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().resize(w().width() + 120, w().height() + 40);
        const QSize size = w().PaintBox2->size();
        QTRY_COMPARE(w().PaintBox2->image().size(), size);
        // Background and frame painted: the frame's corner is black, the inside white.
        QTRY_COMPARE(w().PaintBox2->image().pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::black));
        QCOMPARE(w().PaintBox2->image().pixelColor(size.width() / 2 + 3, 5), QColor(Qt::white));
    }

    // An idle window settles: painting its labels does not keep requesting redraws.
    void idleWindowSettles()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QSignalSpy fired(w().Timer2, &QTimer::timeout);
        QTest::qWait(600);
        QVERIFY2(fired.count() <= 2, qPrintable(QString::number(fired.count())));
    }
};

STEPVANE_TEST(GraphWindowTest)
#include "graphwindow_test.moc"
