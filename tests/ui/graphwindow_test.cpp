#include "testmain.h"

#include "graph/plotcanvas.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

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
        QTimerEvent expired(ui().redrawTimer->timerId());
        QCoreApplication::sendEvent(ui().redrawTimer, &expired);
    }

    void designSize()
    {
        ui().graphPanel->resize(539, 425); // the plot at 64,56 and 451 × 273
        QCOMPARE(ui().plotCanvas->size(), QSize(451, 273));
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
        ui().potentialUnitBox->setCurrentIndex(1);
        ui().potentialMinEdit->setText(min);
        ui().potentialMaxEdit->setText(max);
        w().drawGraph();
        QCOMPARE(ui().zeroLabel->isVisibleTo(ui().graphPanel), shown);
        if (shown) {
            QTEST(ui().zeroLabel->y(), "top");
            QCOMPARE(ui().plotCanvas->image().pixelColor(200, 136), QColor(128, 128, 128));
        }
        QCOMPARE(ui().potentialMaxLabel->text(), max);
        QCOMPARE(ui().potentialMinLabel->text(), min);
        QCOMPARE(ui().timeMinLabel->text(), QStringLiteral("0"));
        QCOMPARE(ui().timeMaxLabel->text(), QStringLiteral("100"));
        // The axes name their quantity and unit.
        QCOMPARE(ui().potentialTitle->text(), QStringLiteral("Potential / V"));
        QCOMPARE(ui().timeTitle->text(), QStringLiteral("Time / s"));
    }

    // Edit, Copy with the graph focused puts the framed graph on the
    // clipboard as a picture of its size; in a text field it copies text.
    void copyPutsTheGraphOnTheClipboard()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().drawGraph();
        QApplication::clipboard()->clear();
        ui().plotCanvas->setFocus();
        QTRY_COMPARE(w().focusWidget(), static_cast<QWidget*>(ui().plotCanvas));
        ui().copyAction->trigger();
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), ui().graphFrame->size() * w().devicePixelRatio());
        // The plot's frame is in it, where the plot lies within the frame.
        const QPoint corner = ui().plotCanvas->geometry().topLeft() - ui().graphFrame->pos();
        QCOMPARE(copied.pixelColor(corner * w().devicePixelRatio()), QColor(Qt::black));

        ui().timeMaxEdit->setFocus();
        QTRY_COMPARE(w().focusWidget(), static_cast<QWidget*>(ui().timeMaxEdit));
        ui().timeMaxEdit->selectAll();
        ui().copyAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100"));
    }

    // A burst of requests is one redraw: the first starts the 100 ms one-shot
    // timer, the later ones find it pending; when it fires, one redraw with
    // the latest fields, and nothing stays pending.
    void redrawRequestsCoalesce()
    {
        w().redrawTick(); // the start-up redraw
        QVERIFY(!ui().redrawTimer->isActive());
        QSignalSpy fired(ui().redrawTimer, &QTimer::timeout);
        ui().dampingEdit->setText(QStringLiteral("10"));
        QVERIFY(ui().redrawTimer->isActive());
        QVERIFY(ui().redrawTimer->isSingleShot());
        QCOMPARE(ui().redrawTimer->interval(), 100);
        ui().dampingEdit->setText(QStringLiteral("20"));
        ui().dampingUnitBox->setCurrentIndex(0);
        emit ui().dampingUnitBox->activated(0);
        QVERIFY(ui().redrawTimer->isActive());
        QCOMPARE(w().damping().damping, 0.0); // nothing drawn yet
        fireRedrawTimer();
        QCOMPARE(fired.count(), 1);
        QVERIFY(!ui().redrawTimer->isActive());
        QCOMPARE(w().damping().damping, 0.2);
    }

    // The picture is rebuilt at the new size after a resize.
    void redrawnAtNewSize()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        w().resize(w().width() + 120, w().height() + 40);
        const QSize size = ui().plotCanvas->size();
        QTRY_COMPARE(ui().plotCanvas->image().size(), size);
        // Background and frame painted: the frame's corner is black, the inside white.
        QTRY_COMPARE(ui().plotCanvas->image().pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::black));
        QCOMPARE(ui().plotCanvas->image().pixelColor(size.width() / 2 + 3, 5), QColor(Qt::white));
    }

    // An idle window settles: a redraw repaints the plot (and may move the
    // zero marker once), and those paints do not keep requesting redraws.
    void idleWindowSettles()
    {
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QCoreApplication::sendPostedEvents();
        int redraws = 0;
        while (ui().redrawTimer->isActive() && redraws < 5) {
            fireRedrawTimer();
            ++redraws;
            QCoreApplication::sendPostedEvents(); // the paints the redraw asked for
        }
        QVERIFY2(redraws <= 2, qPrintable(QString::number(redraws)));
        QVERIFY(!ui().redrawTimer->isActive());
    }
};

STEPVANE_TEST(GraphWindowTest)
#include "graphwindow_test.moc"
