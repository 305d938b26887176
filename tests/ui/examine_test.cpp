#include "testmain.h"

#include "data/inifile.h"
#include "data/settingskeys.h"
#include "graph/plotcanvas.h"
#include "graph/zoomcursor.h"
#include "support/programfixture.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Examining the graph: the right-button zoom frame, the double click back,
// the left-button point cursor with its inverting cross.
class ExamineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }

    // The plot at its design size, 451 × 273, with the given axes drawn.
    void setAxes(const char* tMin, const char* tMax, int timeRow, const char* pMin,
                 const char* pMax, int potRow)
    {
        ui().graphPanel->resize(539, 425);
        QCOMPARE(ui().plotCanvas->size(), QSize(451, 273));
        ui().timeUnitBox->setCurrentIndex(timeRow);
        ui().timeMinEdit->setText(QString::fromLatin1(tMin));
        ui().timeMaxEdit->setText(QString::fromLatin1(tMax));
        ui().potentialUnitBox->setCurrentIndex(potRow);
        ui().potentialMinEdit->setText(QString::fromLatin1(pMin));
        ui().potentialMaxEdit->setText(QString::fromLatin1(pMax));
        w().drawGraph();
    }

    QStringList axisTexts()
    {
        return {ui().timeMinEdit->text(), ui().timeMaxEdit->text(), ui().potentialMinEdit->text(), ui().potentialMaxEdit->text()};
    }

    // Points 1 s apart, 100 nA, potentials rising 10 mV per point.
    void setPoints(int count)
    {
        std::vector<DataPoint> points(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            points[std::size_t(i)] = DataPoint{double(i), 1e-7, 0.01 * i};
        w().loadPoints(std::move(points));
        ui().currentUnitBox->setCurrentIndex(1); // nA
        w().drawGraph();
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int x, int y)
    {
        const QPointF p(x, y);
        QMouseEvent event(type, p, ui().plotCanvas->mapToGlobal(p), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(ui().plotCanvas, &event);
    }

    void rightDrag(int x0, int y0, int x1, int y1)
    {
        w().plotMousePress(Qt::RightButton, {}, x0, y0);
        w().plotMouseMove({}, x1, y1);
        w().plotMouseRelease(Qt::RightButton, {}, x1, y1);
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    // Through real mouse events: the read-out follows the drag, the frame is
    // drawn and erased by inverting, and the release writes the new axes.
    void zoomByDrag()
    {
        setAxes("0", "100", 1, "-1", "1", 1);
        const QImage before = ui().plotCanvas->image();
        mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 100, 50);
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Zoom"));
        QCOMPARE(ui().timePanel->text(), QStringLiteral("22.173 s"));
        mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 150, 100);
        QCOMPARE(ui().timePanel->text(), QStringLiteral("33.259 s"));
        QCOMPARE(ui().potentialPanel->text(), QStringLiteral("0.2674 V"));
        mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 200, 150);
        QImage expected = before;
        invertFocusFrame(expected, ZoomFrame{100, 50, 200, 150}); // the first frame is gone
        QCOMPARE(ui().plotCanvas->image(), expected);
        mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 200, 150);

        QCOMPARE(axisTexts(), (QStringList{"22.173", "44.346", "-0.0989", "0.6337"}));
        QVERIFY(w().examining().zoomed() && !w().examining().zooming());
        QCOMPARE(w().examining().unzoomTexts(), (std::array<QString, 4>{"0", "100", "-1", "1"}));
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Zoom"));
        QVERIFY(ui().timePanel->text().isEmpty() && ui().potentialPanel->text().isEmpty());
        QVERIFY(ui().redrawTimer->isActive()); // the zoomed graph follows as one redraw
    }

    void dragBackZoomsNothing_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::newRow("left") << QPoint(100, 150);
        QTest::newRow("up") << QPoint(250, 100);
        QTest::newRow("left and up") << QPoint(100, 100);
    }
    void dragBackZoomsNothing()
    {
        QFETCH(QPoint, release);
        setAxes("0", "100", 1, "-1", "1", 1);
        rightDrag(200, 120, release.x(), release.y());
        QCOMPARE(axisTexts(), (QStringList{"0", "100", "-1", "1"}));
        QVERIFY(!w().examining().zoomed() && !w().examining().zooming());
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Zoom"));
    }

    // A zoom inside a zoom, then one double click: the axes from before the first.
    void doubleClickReturnsToFirstAxes()
    {
        setAxes("0", "100", 1, "-1", "1", 1);
        rightDrag(100, 50, 200, 150);
        w().drawGraph();
        rightDrag(10, 10, 300, 200);
        QVERIFY(axisTexts() != (QStringList{"22.173", "44.346", "-0.0989", "0.6337"}));
        QCOMPARE(w().examining().unzoomTexts(), (std::array<QString, 4>{"0", "100", "-1", "1"}));
        emit ui().plotCanvas->doubleClicked();
        QCOMPARE(axisTexts(), (QStringList{"0", "100", "-1", "1"}));
        QVERIFY(!w().examining().zoomed());
        QVERIFY(ui().runStatusPanel->text().isEmpty());
    }

    // Closing while zoomed stores the axes from before the zoom.
    void closeStoresUnzoomedAxes()
    {
        setAxes("0", "100", 1, "-1", "1", 1);
        rightDrag(100, 50, 200, 150);
        w().close();
        const IniFile ini(fx->path(QStringLiteral("stepvane.ini")));
        QCOMPARE(settingskeys::read(ini, settingskeys::Setup, settingskeys::TimeMax), QStringLiteral("100"));
        QCOMPARE(settingskeys::read(ini, settingskeys::Setup, settingskeys::PotentialMin), QStringLiteral("-1"));
    }

    void pick_data()
    {
        QTest::addColumn<int>("timeRow");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("potential");
        // 0-300 s: 1.503 px/s; in minutes 0-5 min.
        QTest::newRow("left of the first") << 1 << -20 << "0" << "0.0 s" << "0.000 V";
        QTest::newRow("right of the last") << 1 << 460 << "300" << "300.0 s" << "3.000 V";
        QTest::newRow("inside") << 1 << 150 << "100" << "100.0 s" << "1.000 V";
        QTest::newRow("2 min in minutes") << 2 << 180 << "120" << "2.000 min" << "1.200 V";
    }
    void pick()
    {
        QFETCH(int, timeRow);
        QFETCH(int, column);
        const bool minutes = timeRow == 2;
        setAxes("0", minutes ? "5" : "300", timeRow, "-1", "5", 1);
        setPoints(301);
        w().plotMousePress(Qt::LeftButton, {}, column, 100);
        QTEST(ui().pointCountPanel->text(), "number");
        QTEST(ui().timePanel->text(), "time");
        QCOMPARE(ui().currentPanel->text(), QStringLiteral("100 nA"));
        QTEST(ui().potentialPanel->text(), "potential");
        QCOMPARE(QString::number(w().examining().lastPick().index), ui().pointCountPanel->text());
    }

    // A double click and New forget the picked point, and every read-out of
    // it goes, its number in pointCountPanel as well.
    void pickIsForgotten_data()
    {
        QTest::addColumn<bool>("viaNew");
        QTest::newRow("double click") << false;
        QTest::newRow("New") << true;
    }
    void pickIsForgotten()
    {
        QFETCH(bool, viaNew);
        setAxes("0", "300", 1, "-1", "5", 1);
        setPoints(301);
        w().plotMousePress(Qt::LeftButton, {}, 150, 100);
        QCOMPARE(ui().pointCountPanel->text(), QStringLiteral("100"));
        if (viaNew) {
            fx->prompts.answers = {Prompts::Answer::No}; // the loaded points are in no file
            ui().newAction->trigger();
            QCOMPARE(fx->prompts.count("warning"), 1);
        } else {
            emit ui().plotCanvas->doubleClicked();
        }
        for (const QLabel* panel : {ui().pointCountPanel, ui().timePanel, ui().currentPanel, ui().potentialPanel})
            QVERIFY2(panel->text().isEmpty(), qPrintable(panel->objectName() + ": " + panel->text()));
        QCOMPARE(w().examining().lastPick().index, -1);
        QVERIFY(!w().examining().cursorShown());
    }

    // A picked point also shows its analysis in analysisPanel: the local slope, or
    // the conductance I/E there.
    void pickShowsPointAnalysis()
    {
        setAxes("0", "300", 1, "-1", "5", 1);
        setPoints(301);
        ui().conductanceAnalysisAction->trigger();
        w().plotMousePress(Qt::LeftButton, {}, 150, 100); // point 100: 100 nA at 1 V
        QCOMPARE(ui().pointCountPanel->text(), QStringLiteral("100"));
        QCOMPARE(ui().analysisPanel->text(), QStringLiteral("G 100.0 nS"));
        ui().slopeAnalysisAction->trigger();
        w().plotMousePress(Qt::LeftButton, {}, 150, 100);
        QVERIFY(ui().analysisPanel->text().startsWith(QStringLiteral("dE/dt ")));
        QCOMPARE(ui().analysisPanel->text(), w().analysisTextAt(100));
    }

    // The read-out is the damped potential, as the graph draws it.
    void pickShowsDampedPotential()
    {
        setAxes("0", "300", 1, "-1", "5", 1);
        setPoints(301);
        ui().dampingEdit->setText(QStringLiteral("50"));
        ui().dampingUnitBox->setCurrentIndex(0); // %
        w().drawGraph();
        w().plotMousePress(Qt::LeftButton, {}, 2, 100); // 1.3 s: point 1
        QCOMPARE(ui().pointCountPanel->text(), QStringLiteral("1"));
        QCOMPARE(ui().potentialPanel->text(), QStringLiteral("0.005 V")); // mean of 0 and 10 mV
    }

    // The cross is drawn and erased by inverting, pixel for pixel; a full
    // redraw takes it away, and the next press does not erase it again.
    void crossInverts()
    {
        setAxes("0", "300", 1, "-1", "5", 1);
        setPoints(301);
        const QImage before = ui().plotCanvas->image();
        auto withCross = [&before](int x, int y) {
            QImage image = before;
            invertCross(image, x, y);
            return image;
        };
        w().plotMousePress(Qt::LeftButton, {}, 150, 10);
        QVERIFY(w().examining().cursorShown());
        const QPoint first(w().examining().cursorX(), w().examining().cursorY());
        QCOMPARE(first, QPoint(150, 273 - 91)); // 100 s at 1.503 px/s; 1 V is 2 V × 45.5 px/V up
        QCOMPARE(ui().plotCanvas->image(), withCross(first.x(), first.y()));
        w().plotMousePress(Qt::LeftButton, {}, 300, 10);
        QCOMPARE(ui().plotCanvas->image(), withCross(w().examining().cursorX(), w().examining().cursorY()));
        QVERIFY(QPoint(w().examining().cursorX(), w().examining().cursorY()) != first);

        emit ui().plotCanvas->doubleClicked();
        QVERIFY(!w().examining().cursorShown());
        QCOMPARE(ui().plotCanvas->image(), before);
        w().plotMousePress(Qt::LeftButton, {}, 150, 10);
        QCOMPARE(ui().plotCanvas->image(), withCross(first.x(), first.y()));
    }

    // During a run the left button shows nothing and a double click keeps "Measuring".
    void clickDuringRunChangesNothing()
    {
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        for (int i = 0; i < 5; ++i)
            tickRun(w());
        QVERIFY(w().document().points().size() > 0);
        const QStringList panels{ui().pointCountPanel->text(), ui().timePanel->text(), ui().currentPanel->text(), ui().potentialPanel->text()};
        const QImage before = ui().plotCanvas->image();
        w().plotMousePress(Qt::LeftButton, {}, 20, 20);
        QCOMPARE((QStringList{ui().pointCountPanel->text(), ui().timePanel->text(), ui().currentPanel->text(), ui().potentialPanel->text()}), panels);
        QCOMPARE(ui().plotCanvas->image(), before);
        QVERIFY(!w().examining().cursorShown());
        emit ui().plotCanvas->doubleClicked();
        QCOMPARE(ui().runStatusPanel->text(), QStringLiteral("Measuring"));
    }

    // Other buttons, and the left button with no points, do nothing.
    void otherPressesDoNothing()
    {
        setAxes("0", "300", 1, "-1", "5", 1);
        const QImage before = ui().plotCanvas->image();
        w().plotMousePress(Qt::LeftButton, {}, 150, 10);
        w().plotMousePress(Qt::MiddleButton, {}, 150, 10);
        QVERIFY(!w().examining().cursorShown() && !w().examining().zooming());
        QVERIFY(ui().pointCountPanel->text().isEmpty());
        QCOMPARE(ui().plotCanvas->image(), before);
    }
};

STEPVANE_TEST(ExamineTest)
#include "examine_test.moc"
