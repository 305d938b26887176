#include "testmain.h"

#include "graph/overlaypainter.h"
#include "graph/plotcanvas.h"
#include "support/cellprogram.h"
#include "ui/analysisresultswindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

int pixelsOf(const QImage& image, const QColor& color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color.rgb();
    return n;
}

} // namespace

// What the main window draws over the curve for each analysis choice, after
// a run of the simulated cell at 100 nA (τ 40 s) over 100 s.
class AnalysisGraphTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedCellProgram> cell;
    MainWindow& w() { return cell->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    QImage redrawn()
    {
        w().redrawTick();
        return ui().plotCanvas->image();
    }

private slots:
    void init()
    {
        cell = std::make_unique<SimulatedCellProgram>();
        QVERIFY(cell->measure(QStringLiteral("100"), QStringLiteral("100")));
    }
    void cleanup() { cell.reset(); }

    // After Stop the slope analysis marks τ; the tangents add their lines;
    // another analysis choice takes the construction away again.
    void transitionDrawnAfterStop()
    {
        ui().slopeAnalysisAction->trigger();
        const QImage steepest = redrawn();
        const int marker = pixelsOf(steepest, TransitionOverlayColor);
        QVERIFY2(marker >= 2 * MarkerArm && marker <= 2 * (2 * MarkerArm + 1), qPrintable(QString::number(marker)));

        w().findChild<QAction*>(QStringLiteral("transitionTangents"))->trigger();
        const int tangents = pixelsOf(redrawn(), TransitionOverlayColor);
        QVERIFY2(tangents > marker + 20, qPrintable(QString::number(tangents)));

        ui().conductanceAnalysisAction->trigger();
        QCOMPARE(pixelsOf(redrawn(), TransitionOverlayColor), 0);
    }

    // Options, Analysis results: the whole result in a window of its own,
    // the same as the panel's tip, followed by later changes and copied
    // whole; a run in progress has none.
    void resultsWindow()
    {
        ui().slopeAnalysisAction->trigger();
        redrawn();
        ui().analysisResultsAction->trigger();
        auto* results = w().findChild<AnalysisResultsWindow*>();
        QVERIFY(results && results->isVisible() && !results->isModal());
        const QString text = controls(*results).ResultText->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Transition times (steepest), from the start of the current:\n1. τ ")),
                 qPrintable(text));
        // The simulated couple has two electrons.
        QVERIFY2(text.contains(QStringLiteral(", n 2.0")) || text.contains(QStringLiteral(", n 1.9")),
                 qPrintable(text));
        QCOMPARE(ui().analysisPanel->toolTip(), text);
        w().findChild<QAction*>(QStringLiteral("transitionTangents"))->trigger();
        QVERIFY2(controls(*results).ResultText->toPlainText().startsWith(QStringLiteral("Transition times (tangents)")),
                 qPrintable(controls(*results).ResultText->toPlainText()));
        controls(*results).CopyButton->click();
        QCOMPARE(QApplication::clipboard()->text(), controls(*results).ResultText->toPlainText());
        ui().currentEdit->setText(QStringLiteral("100"));
        cell->prompts.answers.push_back(Prompts::Answer::No); // "Data not saved. Save?"
        ui().runButton->click();
        QVERIFY(w().runInProgress());
        QTRY_COMPARE(controls(*results).ResultText->toPlainText(), QStringLiteral("No result (no points, or a run in progress)."));
        ui().stopButton->click();
    }

    // The end of a run draws the construction by itself, without anything
    // else asking for a redraw.
    void transitionDrawnWhenTheRunEnds()
    {
        cell = std::make_unique<SimulatedCellProgram>();
        ui().slopeAnalysisAction->trigger();
        ui().timeMaxEdit->setText(QStringLiteral("100"));
        ui().currentEdit->setText(QStringLiteral("100"));
        ui().stopAtAxisEndAction->setChecked(true);
        ui().runButton->click();
        QTRY_VERIFY(!ui().redrawTimer->isActive()); // the start's redraw is done
        for (int i = 0; i < 20000 && w().runInProgress(); ++i)
            tickRun(w());
        QVERIFY(!w().runInProgress());
        QVERIFY(ui().analysisPanel->text().startsWith(QStringLiteral("τ ")));
        QTRY_VERIFY(pixelsOf(ui().plotCanvas->image(), TransitionOverlayColor) >= 2 * MarkerArm);
    }

    // A programmed reversal: the graph marks the transition the panel names,
    // the reverse step's own after the reversal at 18 s, not what a search
    // over the whole curve would take for one.
    void programmedRunMarksItsSteps()
    {
        cell = std::make_unique<SimulatedCellProgram>();
        ui().programMemo->setPlainText(QStringLiteral("Level 100,18\nLevel -100,30"));
        ui().potentialMinEdit->setText(QStringLiteral("-200"));
        ui().potentialMaxEdit->setText(QStringLiteral("200"));
        QVERIFY(cell->measure(QString(), QStringLiteral("60")));
        ui().slopeAnalysisAction->trigger();
        const QImage image = redrawn();
        const QString text = ui().analysisPanel->text();
        QVERIFY2(text.startsWith(QStringLiteral("Reversal: τr ")), qPrintable(text));
        const double reverse = text.section(QLatin1Char(' '), 2, 2).toDouble();
        QVERIFY2(reverse > 5 && reverse < 9, qPrintable(text));
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == TransitionOverlayColor.rgb()) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QCOMPARE(right - left, 2 * MarkerArm); // one marker
        const int expected = overlayPixel(w().axes(), image.height(), 18 + reverse, 0).x();
        QVERIFY2(std::abs((left + right) / 2 - expected) <= 3,
                 qPrintable(QStringLiteral("marker at x %1, τr at x %2").arg((left + right) / 2).arg(expected)));
        // The whole result: each step, then the reversal.
        const QStringList details = ui().analysisPanel->toolTip().split(QLatin1Char('\n'));
        QCOMPARE(details.size(), 3);
        QCOMPARE(details[0], QStringLiteral("Step 1 (Level 100.0 nA, from 0 s): no transition"));
        QVERIFY2(details[1].startsWith(QStringLiteral("Step 2 (Level -100.0 nA, from 18.00 s): τ ")) &&
                     details[1].contains(QStringLiteral(" s after its start, i·τ½ -")),
                 qPrintable(details[1]));
        QCOMPARE(details[2], text);
    }

    // The conductance graph draws G in its own colour over the curve.
    void conductanceGraphDrawn()
    {
        ui().slopeAnalysisAction->trigger();
        const QImage slope = redrawn();
        QCOMPARE(pixelsOf(slope, ValueCurveColor), 0);
        ui().conductanceGraphAction->trigger();
        const QImage graph = redrawn();
        QVERIFY(graph != slope);
        QVERIFY2(pixelsOf(graph, ValueCurveColor) > ui().plotCanvas->width() / 2,
                 qPrintable(QString::number(pixelsOf(graph, ValueCurveColor))));
        QCOMPARE(pixelsOf(graph, TransitionOverlayColor), 0);
    }
};

STEPVANE_TEST(AnalysisGraphTest)
#include "analysisgraph_test.moc"
