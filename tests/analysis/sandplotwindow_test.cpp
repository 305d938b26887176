#include "testmain.h"

#include "data/pemmeasurement.h"
#include "instrument/sim/cellmodel.h"
#include "support/cellprogram.h"
#include "ui/sandplotwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cmath>

// The Sand plot window over three runs of the simulated cell (1 µF double
// layer, τ 40 s at 100 nA), each on a fresh cell at a 10 ms period and saved
// as a .pem file.
class SandPlotWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    QStringList paths;
    std::vector<double> ohms; // the measuring loop's resistance in each run

private slots:
    void initTestCase()
    {
        const struct {
            const char* current;
            const char* seconds;
        } runs[] = {{"100", "100"}, {"200", "30"}, {"400", "8"}};
        for (const auto& r : runs) {
            SimulatedCellProgram cell(1e-6);
            controls(cell.main()).periodEdit->setText(QStringLiteral("10"));
            QVERIFY(cell.measure(QString::fromLatin1(r.current), QString::fromLatin1(r.seconds)));
            const QString path = files.filePath(QStringLiteral("run%1.pem").arg(QLatin1String(r.current)));
            cell.prompts.fileNames.push_back(path);
            cell.main().save();
            QVERIFY2(QFileInfo::exists(path), qPrintable(cell.prompts.unexpected.join(", ")));
            paths << path;
            ohms.push_back(CellModel().resistanceFor(cell.instrument.electrodes()));
        }
    }

    void threeRunsMakeTheSandLine()
    {
        SimulatedCellProgram cell(1e-6);
        MainWindow& w = cell.main();
        // The foot: the charge before it went to the double layer, before the
        // wave's end rounds the rise (the steepest point lags with 1 µF).
        w.findChild<QAction*>(QStringLiteral("transitionTangents"))->trigger();
        controls(w).sandPlotAction->trigger();
        auto* form = w.findChild<SandPlotWindow*>();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());

        cell.prompts.fileLists.push_back(paths);
        const QString missing = files.filePath(QStringLiteral("missing.pem"));
        cell.prompts.fileLists.push_back({missing});
        controls(*form).AddFiles->click();
        controls(*form).AddFiles->click();
        QVERIFY(cell.prompts.unexpected.isEmpty());

        QCOMPARE(controls(*form).Table->rowCount(), 4);
        const std::vector<SandFileRow>& rows = form->rows();
        const double currents[] = {100e-9, 200e-9, 400e-9};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(rows[i].ok, qPrintable(rows[i].problem));
            QVERIFY(std::fabs(rows[i].current - currents[i]) < 1e-3 * currents[i]);
            QCOMPARE(controls(*form).Table->item(i, 0)->text(), QFileInfo(paths[i]).fileName());
            QCOMPARE(controls(*form).Table->item(i, 4)->text(), QStringLiteral("tangents"));
        }
        // τ roughly falls with the square of the current (Sand's law).
        QVERIFY(rows[0].tau > 3 * rows[1].tau && rows[1].tau > 3 * rows[2].tau);
        QVERIFY(!rows[3].ok);
        QVERIFY2(controls(*form).Table->item(3, 4)->text().startsWith(QStringLiteral("Cannot be read")),
                 qPrintable(controls(*form).Table->item(3, 4)->text()));

        // The intercept is the charge the double layer took up to τ:
        // C_dl × (E(τ) − E_rest), E_rest the cell's rest potential
        // E0 + (RT/nF) ln ρ and E(τ) the interface potential at τ, the
        // stored curve there less the ohmic drop (the foot's potential is
        // the construction's, below the curve).
        const CellParameters cellParameters;
        const double f = 96485.33212, r = 8.314462618;
        const double rest = cellParameters.formalPotential +
            r * cellParameters.temperature / (cellParameters.electrons * f) * std::log(cellParameters.bulkRatio);
        double swing = 0;
        for (int i = 0; i < 3; ++i) {
            PemMeasurement run;
            QVERIFY(readPemMeasurement(paths[i], run, nullptr));
            const auto after = std::lower_bound(run.points.begin(), run.points.end(), rows[i].tau,
                                                [](const DataPoint& p, double t) { return p.time < t; });
            QVERIFY(after != run.points.begin() && after != run.points.end());
            const DataPoint& a = after[-1];
            const DataPoint& b = after[0];
            const double e = a.potential + (b.potential - a.potential) * (rows[i].tau - a.time) / (b.time - a.time);
            swing += (e - rows[i].current * ohms[i] - rest) / 3;
        }
        const double charge = 1e-6 * swing;
        const SandPlotFit fit = sandFit(rows);
        QVERIFY(fit.valid);
        QVERIFY2(std::fabs(fit.intercept - charge) < 0.1 * charge,
                 qPrintable(QStringLiteral("intercept %1 C, expected %2 C").arg(fit.intercept).arg(charge)));
        // The slope is the cell's Sand constant, 100 nA × √40 s.
        const double sand = 1e-7 * std::sqrt(40.0);
        QVERIFY2(std::fabs(fit.slope - sand) < 0.05 * sand, qPrintable(QString::number(fit.slope)));
        QVERIFY(controls(*form).FitText->text().contains(QStringLiteral("double-layer charge")));
        QVERIFY(fit.slopeUncertainty > 0 && std::isfinite(fit.reducedChiSquare));
        QCOMPARE(controls(*form).ResidualPlot->data().points.size(), std::size_t(3));
        // The cell's n, area and concentration give D back.
        controls(*form).Electrons->setValue(cellParameters.electrons);
        controls(*form).Area->setText(QString::number(cellParameters.area * 1e4));
        controls(*form).Given->setCurrentIndex(0);
        controls(*form).GivenValue->setText(QString::number(cellParameters.concentration(), 'g', 10));
        const SandDerived d = sandDerived(fit, form->solution());
        QVERIFY2(d.valid && std::fabs(d.value - cellParameters.diffusion) < 0.1 * cellParameters.diffusion,
                 qPrintable(QString::number(d.value)));
        QVERIFY2(controls(*form).SolutionText->text().startsWith(QStringLiteral("D (")) &&
                     controls(*form).SolutionText->text().contains(QStringLiteral("cm²/s")),
                 qPrintable(controls(*form).SolutionText->text()));

        controls(*form).CopyTable->click();
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("file\tcurrent / A\ttau / s\tu(tau) / s\t|i|·tau½ / A·s½\tmethod"));
        const QStringList first = lines[1].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), 6);
        QVERIFY2(first[3].toDouble() > 0, qPrintable(lines[1]));
        QCOMPARE(first[0], paths[0]);
        QCOMPARE(first[2].toDouble(), QString::number(rows[0].tau, 'g', 7).toDouble());
        QVERIFY(lines[4].startsWith(missing + QLatin1Char('\t')));
        QVERIFY(lines[4].contains(QStringLiteral("Cannot be read")));
    }

    // A file that is no measurement gets its row; a cancelled dialog adds none.
    void badFileAndCancel()
    {
        SimulatedCellProgram cell;
        SandPlotWindow form(cell.prompts, [] { return TransitionMethod::Tangents; });
        const QString text = files.filePath(QStringLiteral("notes.pem"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just some words\n");
        f.close();
        cell.prompts.fileLists.push_back({text});
        cell.prompts.fileLists.push_back({});
        form.AddFilesClick();
        form.AddFilesClick();
        QCOMPARE(controls(form).Table->rowCount(), 1);
        QVERIFY2(controls(form).Table->item(0, 4)->text().contains(QStringLiteral("no data section")),
                 qPrintable(controls(form).Table->item(0, 4)->text()));
        QVERIFY(controls(form).FitText->text().contains(QStringLiteral("two measurements")));
    }
};

STEPVANE_TEST(SandPlotWindowTest)
#include "sandplotwindow_test.moc"
