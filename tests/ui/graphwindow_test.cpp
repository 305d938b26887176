#include "testmain.h"

#include "graph/plotcanvas.h"
#include "support/windowtest.h"
#include "ui/sdimain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The graph of the main window: the zero marker, coalesced redraws and the
// picture following the window's size.
class GraphWindowTest : public WindowTest {
    Q_OBJECT


    // The redraw timer's expiry, delivered as the event loop would.
    void fireRedrawTimer()
    {
        QTimerEvent expired(w().redrawTimer->timerId());
        QCoreApplication::sendEvent(w().redrawTimer, &expired);
    }

    void designSize()
    {
        w().graphPanel->resize(539, 425); // the plot at 64,56 and 451 × 273
        QCOMPARE(w().plotCanvas->size(), QSize(451, 273));
    }

private slots:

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
        w().potentialUnitBox->setCurrentIndex(1);
        w().potentialMinEdit->setText(min);
        w().potentialMaxEdit->setText(max);
        w().DrawGraph();
        QCOMPARE(w().zeroLabel->isVisibleTo(w().graphPanel), shown);
        if (shown) {
            QTEST(w().zeroLabel->y(), "top");
            QCOMPARE(w().plotCanvas->image().pixelColor(200, 136), QColor(128, 128, 128));
        }
        QCOMPARE(w().potentialMaxLabel->text(), max);
        QCOMPARE(w().potentialMinLabel->text(), min);
        QCOMPARE(w().timeMinLabel->text(), QStringLiteral("0"));
        QCOMPARE(w().timeMaxLabel->text(), QStringLiteral("100"));
        // The axes name their quantity and unit.
        QCOMPARE(w().PotentialTitle->text(), QStringLiteral("Potential / V"));
        QCOMPARE(w().TimeTitle->text(), QStringLiteral("Time / s"));
    }

    // Edit, Copy with the graph focused puts the framed graph on the
    // clipboard as a picture of its size; in a text field it copies text.
    void copyPutsTheGraphOnTheClipboard()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().DrawGraph();
        QApplication::clipboard()->clear();
        w().plotCanvas->setFocus();
        QTRY_COMPARE(w().focusWidget(), static_cast<QWidget*>(w().plotCanvas));
        w().copyAction->trigger();
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), w().graphFrame->size() * w().devicePixelRatio());
        // The plot's frame is in it, where the plot lies within the frame.
        const QPoint corner = w().plotCanvas->geometry().topLeft() - w().graphFrame->pos();
        QCOMPARE(copied.pixelColor(corner * w().devicePixelRatio()), QColor(Qt::black));

        w().timeMaxEdit->setFocus();
        QTRY_COMPARE(w().focusWidget(), static_cast<QWidget*>(w().timeMaxEdit));
        w().timeMaxEdit->selectAll();
        w().copyAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100"));
    }

    // A burst of requests is one redraw: the first starts the 100 ms one-shot
    // timer, the later ones find it pending; when it fires, one redraw with
    // the latest fields, and nothing stays pending.
    void redrawRequestsCoalesce()
    {
        w().redrawTick(); // the start-up redraw
        QVERIFY(!w().redrawTimer->isActive());
        QSignalSpy fired(w().redrawTimer, &QTimer::timeout);
        w().dampingEdit->setText(QStringLiteral("10"));
        QVERIFY(w().redrawTimer->isActive());
        QVERIFY(w().redrawTimer->isSingleShot());
        QCOMPARE(w().redrawTimer->interval(), 100);
        w().dampingEdit->setText(QStringLiteral("20"));
        w().dampingUnitBox->setCurrentIndex(0);
        emit w().dampingUnitBox->activated(0);
        QVERIFY(w().redrawTimer->isActive());
        QCOMPARE(w().damping().damping, 0.0); // nothing drawn yet
        fireRedrawTimer();
        QCOMPARE(fired.count(), 1);
        QVERIFY(!w().redrawTimer->isActive());
        QCOMPARE(w().damping().damping, 0.2);
    }

    // The picture is rebuilt at the new size after a resize.
    void redrawnAtNewSize()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().resize(w().width() + 120, w().height() + 40);
        const QSize size = w().plotCanvas->size();
        QTRY_COMPARE(w().plotCanvas->image().size(), size);
        // Background and frame painted: the frame's corner is black, the inside white.
        QTRY_COMPARE(w().plotCanvas->image().pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::black));
        QCOMPARE(w().plotCanvas->image().pixelColor(size.width() / 2 + 3, 5), QColor(Qt::white));
    }

    // An idle window settles: a redraw repaints the plot (and may move the
    // zero marker once), and those paints do not keep requesting redraws.
    void idleWindowSettles()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QCoreApplication::sendPostedEvents();
        int redraws = 0;
        while (w().redrawTimer->isActive() && redraws < 5) {
            fireRedrawTimer();
            ++redraws;
            QCoreApplication::sendPostedEvents(); // the paints the redraw asked for
        }
        QVERIFY2(redraws <= 2, qPrintable(QString::number(redraws)));
        QVERIFY(!w().redrawTimer->isActive());
    }
};

STEPVANE_TEST(GraphWindowTest)
#include "graphwindow_test.moc"
