#include "testmain.h"

#include "data/inifile.h"
#include "data/programsettings.h"
#include "data/settingskeys.h"
#include "graph/plotcanvas.h"
#include "support/windowtest.h"
#include "ui/mainwindowwidgets.h"
#include "ui/mainwindow.h"
#include "ui/windowplacement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <cmath>

// The main window on small and large screens at every common scale: every
// control within the screen and in sight, by scrolling where the window is
// smaller than its controls need; and the size the user gave it kept apart
// from a size the program chose for a small screen.
class WindowSizeTest : public WindowTest {
    Q_OBJECT

    // The test's screen for `pixels` device pixels at `scale`: the test runs
    // on virtual screens of every such kind (windowsize-screens.json).
    static QScreen* screenOf(QSize pixels, double scale)
    {
        const QString name = QStringLiteral("%1x%2@%3").arg(pixels.width()).arg(pixels.height()).arg(scale);
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == name)
                return screen;
        return nullptr;
    }

    // Every control a user types into, chooses in, reads or clicks.
    QList<QWidget*> controlsOfWindow()
    {
        // The panels' own controls (the dialogs are the window's children too).
        QWidget* panels = ui().contentScroll->widget();
        QList<QWidget*> all;
        for (QLineEdit* e : panels->findChildren<QLineEdit*>())
            if (!qobject_cast<QComboBox*>(e->parentWidget()))
                all << e;
        for (QComboBox* c : panels->findChildren<QComboBox*>())
            all << c;
        for (QPlainTextEdit* m : panels->findChildren<QPlainTextEdit*>())
            all << m;
        for (const char* name : {"Panel3", "Panel4", "Panel5", "Panel6", "Panel7", "Panel8", "PaintBox2"})
            all << panels->findChild<QWidget*>(QLatin1String(name));
        return all;
    }

private slots:
    void everyControlWithinReach_data()
    {
        QTest::addColumn<QSize>("screen"); // device pixels
        QTest::addColumn<double>("scale");
        for (const QSize screen : {QSize(1280, 720), QSize(1600, 1000), QSize(2560, 1440)})
            for (const double scale : {1.0, 1.5, 2.0})
                QTest::addRow("%dx%d at %g", screen.width(), screen.height(), scale) << screen << scale;
    }
    // The window as the program places it on such a screen (the design's
    // size at the design's place, fitted when shown): its frame on the
    // screen, and every control fully in sight once scrolled to, with
    // nothing else needed.
    void everyControlWithinReach()
    {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        QScreen* where = screenOf(screen, scale);
        QVERIFY2(where, "needs the virtual screens: QT_QPA_PLATFORM=offscreen:configfile=tests/ui/windowsize-screens.json");
        QCOMPARE(where->devicePixelRatio(), scale);
        const QRect available = where->availableGeometry();
        w().setGeometry(QRect(available.topLeft() + QPoint(60, 105), QSize(759, 525)));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QCOMPARE(w().screen(), where);
        // In device pixels too: at 1.5 a logical edge may round one pixel on.
        const QRect frame = w().frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(std::ceil((frame.bottom() + 1 - available.top()) * scale) <= std::floor(available.height() * scale) + 0.5);
        QVERIFY(std::ceil((frame.right() + 1 - available.left()) * scale) <= std::floor(available.width() * scale) + 0.5);
        if (available.width() >= 759 + 1 && available.height() >= 525 + 1 + 105)
            QCOMPARE(w().size(), QSize(759, 525)); // room enough: the design's size

        // Above and below the panels: menus, tool bar and status bar whole.
        const QRect inside = w().rect();
        QVERIFY(inside.contains(w().menuBar()->geometry()));
        QVERIFY(inside.contains(ui().toolBar->geometry()));
        QVERIFY(inside.contains(w().statusBar()->geometry()));
        for (QAction* action : ui().toolBar->actions()) {
            QWidget* button = ui().toolBar->widgetForAction(action);
            if (!button || action->isSeparator())
                continue;
            QVERIFY2(button->isVisible() && ui().toolBar->rect().contains(button->geometry()),
                     qPrintable(action->objectName()));
        }
        for (QAction* menu : w().menuBar()->actions())
            QVERIFY2(w().menuBar()->rect().contains(w().menuBar()->actionGeometry(menu)),
                     qPrintable(menu->text()));

        // The panels: each control in sight once scrolled to, as far as the
        // view can hold it.
        QScrollArea* scroll = ui().contentScroll;
        const QRect view = scroll->viewport()->rect();
        QVERIFY(view.height() > 0 && view.width() > 0);
        const QList<QWidget*> controls = controlsOfWindow();
        QCOMPARE(controls.size(), 7 + 6 + 2 + 7); // edits, lists, memos, panels and the plot
        for (QWidget* control : controls) {
            QVERIFY(control);
            QVERIFY2(control->isVisibleTo(&w()), qPrintable(control->objectName()));
            // Scrolled to as a whole (ensureWidgetVisible brings a text
            // field's cursor into sight, not the field).
            const QRect inContent(control->mapTo(scroll->widget(), QPoint(0, 0)), control->size());
            scroll->ensureVisible(inContent.center().x(), inContent.center().y(), control->width() / 2 + 1,
                                  control->height() / 2 + 1);
            const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            const QRect seen = shown.intersected(view);
            QVERIFY2(seen.width() >= std::min(control->width(), view.width()) &&
                         seen.height() >= std::min(control->height(), view.height()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, view %6x%7")
                                    .arg(control->objectName())
                                    .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                    .arg(view.width()).arg(view.height())));
            // Large enough to use: a field or list its designed height, the
            // memos three lines, the plot a readable size.
            QVERIFY2(control->height() >= 22, qPrintable(control->objectName()));
        }
        QVERIFY(ui().programMemo->height() >= 48);
        QVERIFY(ui().plotCanvas->height() >= 120 && ui().plotCanvas->width() >= 150);
        w().hide();
    }

    // Every framed control of the window with its border on all four sides
    // at the scales that are not 1: a line one logical pixel wide at a
    // fractional device position must still cover the device pixels of the
    // control's outermost logical pixel.
    void everyBorderDrawn_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("size"); // the window's: one pixel more puts the right side's controls on odd places
        for (const double scale : {1.5, 2.0})
            for (const QSize size : {QSize(759, 525), QSize(760, 526)})
                for (const char* name : {"Panel3", "Panel4", "Panel5", "Panel6", "Panel7", "Panel8", "Memo1",
                                         "Memo2", "Edit2", "Edit6", "Edit8", "ComboBox1", "ComboBox5", "PaintBox1"})
                    QTest::addRow("%s at %g, %dx%d", name, scale, size.width(), size.height())
                        << scale << QString::fromLatin1(name) << size;
    }
    void everyBorderDrawn()
    {
        QFETCH(double, scale);
        QFETCH(QString, control);
        QFETCH(QSize, size);
        QScreen* where = screenOf(QSize(1600, 1000), scale);
        QVERIFY(where);
        w().setGeometry(QRect(where->availableGeometry().topLeft() + QPoint(60, 105), size));
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QWidget* framed = ui().contentScroll->widget()->findChild<QWidget*>(control);
        QVERIFY(framed);
        ui().contentScroll->ensureWidgetVisible(framed, 0, 0);
        // The window as a whole, so that every control stands at the device
        // position it has on the screen.
        QWidget* panels = ui().contentScroll->widget();
        const QImage image = w().grab().toImage();
        QCOMPARE(image.devicePixelRatio(), scale);
        const QColor window = panels->palette().color(QPalette::Window);
        // The colour inside the border: a text box's page, a panel's face.
        auto* box = qobject_cast<QAbstractScrollArea*>(framed);
        const QWidget* inner = box ? box->viewport() : framed;
        const QColor base = inner->palette().color(inner->backgroundRole());
        const QRect r(framed->mapTo(&w(), QPoint(0, 0)), framed->size());
        // The device pixels that the logical pixels [from, to) fall on.
        auto devicePixels = [scale](int from, int to) {
            return std::pair(int(std::floor(from * scale)), int(std::ceil(to * scale)) - 1);
        };
        auto isBorder = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return c != window && c != base;
        };
        struct Side {
            const char* name;
            bool across;                  // a row (top, bottom) or a column (left, right)
            std::pair<int, int> band;     // the device rows or columns of the edge's logical pixel
        };
        const Side sides[] = {
            {"top", true, devicePixels(r.top(), r.top() + 1)},
            {"bottom", true, devicePixels(r.bottom(), r.bottom() + 1)},
            {"left", false, devicePixels(r.left(), r.left() + 1)},
            {"right", false, devicePixels(r.right(), r.right() + 1)},
        };
        for (const Side& side : sides) {
            // Along the middle of the side, clear of rounded corners.
            const auto along = side.across ? devicePixels(r.left() + r.width() / 5, r.right() - r.width() / 5)
                                           : devicePixels(r.top() + r.height() / 5, r.bottom() - r.height() / 5);
            int missing = 0;
            for (int t = along.first; t <= along.second; ++t) {
                bool drawn = false;
                for (int d = side.band.first; d <= side.band.second && !drawn; ++d)
                    drawn = side.across ? isBorder(t, d) : isBorder(d, t);
                missing += drawn ? 0 : 1;
            }
            QVERIFY2(missing == 0, qPrintable(QStringLiteral("%1: %2 of %3 device pixels of the %4 border not drawn")
                                                  .arg(control).arg(missing).arg(along.second - along.first + 1)
                                                  .arg(QLatin1String(side.name))));
        }
        w().hide();
    }

    // At the design's size nothing scrolls: the window looks as designed.
    void designSizeNeedsNoScrolling()
    {
        w().resize(759, 525);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QVERIFY(!ui().contentScroll->verticalScrollBar()->isVisible());
        QVERIFY(!ui().contentScroll->horizontalScrollBar()->isVisible());
        QCOMPARE(ui().parameterPanel->width(), 193);
        w().hide();
    }

    // The fit of a stored window to a screen: one that fits is kept as it
    // was; one that does not is made smaller and moved onto the screen.
    void storedSizeFittedOnlyWhenItDoesNotFit_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("fits a large screen: kept") << QRect(0, 0, 1280, 720) << QRect(60, 105, 759, 525)
                                                   << QRect(60, 105, 759, 525);
        QTest::newRow("larger than a small screen: fitted") << QRect(0, 0, 640, 360) << QRect(60, 105, 759, 525)
                                                            << QRect(4, 20, 632, 336);
        QTest::newRow("off a smaller screen: moved") << QRect(0, 0, 1066, 666) << QRect(900, 300, 759, 525)
                                                     << QRect(303, 137, 759, 525);
    }
    void storedSizeFittedOnlyWhenItDoesNotFit()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, stored);
        QTEST(fitWindow(available, QMargins(4, 20, 4, 4), stored, QSize(0, 300)).geometry, "placed");
    }

    // A size the program chose to fit a small screen is not written as the
    // user's: at close the stored size stays, and on a larger screen the
    // window comes back at it. A size the user gives it is stored.
    void fittedSizeIsNotSaved()
    {
        const QRect screen = w().screen()->availableGeometry(); // the test screen
        const QRect large(screen.topLeft() + QPoint(20, 30), screen.size() + QSize(400, 300));
        {
            IniFile ini(w().settingsFilePath());
            WindowSettings{large, false}.write(ini);
            QVERIFY(ini.save(nullptr));
        }
        fx->start();
        QVERIFY(screen.contains(w().geometry()));
        QVERIFY(w().width() < large.width() && w().height() < large.height());
        QCOMPARE(windowFrameToStore(w()), large);
        w().close();
        QCOMPARE(WindowSettings::read(IniFile(w().settingsFilePath())).frame, large);

        // A size that fits is kept as stored, and what the user makes of it
        // is what the next start finds.
        const QRect fits(screen.topLeft() + QPoint(10, 10), QSize(700, 520));
        {
            IniFile ini(w().settingsFilePath());
            WindowSettings{fits, false}.write(ini);
            QVERIFY(ini.save(nullptr));
        }
        fx->start();
        QCOMPARE(w().geometry(), fits);
        w().resize(680, 510);
        QCOMPARE(windowFrameToStore(w()), QRect(fits.topLeft(), QSize(680, 510)));
        w().close();
        QCOMPARE(WindowSettings::read(IniFile(w().settingsFilePath())).frame, QRect(fits.topLeft(), QSize(680, 510)));
    }
};

STEPVANE_TEST(WindowSizeTest)
#include "windowsize_test.moc"
