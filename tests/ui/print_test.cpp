#include "testmain.h"

#include "core/numbertext.h"
#include "data/inifile.h"
#include "print/printingwindow.h"
#include "print/reportdialog.h"
#include "support/fulldisk.h"
#include "support/programfixture.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QDir>
#include <QTest>

// File, Print and File, Printer setup through the main window, on a test
// printer that paints A4 pages at 100 dpi on images.
class PrintCommandTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    MainWindowWidgets& ui() { return controls(w()); }
    ReportDialog& dialog() { return fx->program->printReport(); }

    // The dialog closes with one of its buttons after `change` has been made in it.
    void scriptDialog(QPushButton* ReportDialogControls::*button,
                      std::function<void(ReportDialog&)> change = {})
    {
        fx->prompts.dialogs.push_back([button, change](QDialog& d) {
            auto& rep = static_cast<ReportDialog&>(d);
            if (change)
                change(rep);
            (controls(rep).*button)->click();
            return d.result();
        });
    }

    void measure()
    {
        ui().currentEdit->setText("100");
        ui().runButton->click();
        for (int i = 0; i < 10; ++i)
            tickRun(w());
        ui().stopButton->click();
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    void printsTheReport_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("menu") << "Print1";
        QTest::newRow("tool button") << "ToolButton8";
    }
    void printsTheReport()
    {
        QFETCH(QString, command);
        measure();
        QVERIFY(w().document().points().size() > 1);
        w().setWindowTitle("Stepvane - [cell.pem]");
        std::optional<bool> boxShown;
        scriptDialog(&ReportDialogControls::printButton, [&](ReportDialog& d) {
            QCOMPARE(controls(d).PrinterBox->currentText(), QStringLiteral("Test printer"));
            QCOMPARE(controls(d).orientationGroup->itemIndex(), 0);
            QCOMPARE(controls(d).pageGroup->title(), QStringLiteral("Page size: 21.0 x 29.7 cm"));
            QCOMPARE(controls(d).signalWidthBox->value(), 1);
            boxShown = fx->program->printBox().isVisible();
        });
        w().findChild<QAction*>(command)->trigger();
        QCOMPARE(fx->prompts.count("dialog"), 1);
        QCOMPARE(fx->prompts.asked.back().title, QStringLiteral("Print report"));
        QCOMPARE(boxShown, std::optional<bool>(false));
        QCOMPARE(fx->printer.documents.size(), 1);
        const auto& doc = fx->printer.documents.front();
        QCOMPARE(doc.title, QStringLiteral("Stepvane - [cell.pem]"));
        // The frame's top-left corner, 2 cm margins on a page with a quarter
        // inch unprintable: (54, 54 + 2 x 19 + 23), under the potential title.
        QCOMPARE(doc.page.pixel(54, 115), qRgb(0, 0, 0));
        PrintingWindow& box = fx->program->printBox();
        QVERIFY(!box.isVisible());
        QCOMPARE(controls(box).stageLabel->text(), QStringLiteral("signal graph"));
        const int n = w().document().points().size(); // the last point's progress
        QCOMPARE(controls(box).progressBar->value(), numtext::nearestInt((n - 1) * 100.0 / n));
    }

    // Cancel keeps every choice and prints nothing; the next Print shows them.
    void cancelKeepsTheChoices()
    {
        fx->prompts.colors = {QColor(0, 128, 255)};
        scriptDialog(&ReportDialogControls::cancelButton, [](ReportDialog& d) {
            QTest::mousePress(controls(d).frameShape, Qt::LeftButton);
            controls(d).orientationGroup->button(1)->click();
            controls(d).signalWidthBox->setValue(3);
            controls(d).frameWidthBox->setValue(-2);
            controls(d).leftMarginEdit->setText("1.5");
            controls(d).gridBox->click();
        });
        ui().printAction->trigger();
        QVERIFY(fx->printer.documents.isEmpty());
        QCOMPARE(w().pageSetup().frameColor, 0xFF8000); // 0x00BBGGRR
        QCOMPARE(w().pageSetup().lineWidth, 3);
        QCOMPARE(w().pageSetup().frameWidth, -2);
        QVERIFY(fx->printer.isLandscape());

        QColor frame;
        int row = -1;
        scriptDialog(&ReportDialogControls::cancelButton, [&](ReportDialog& d) {
            frame = controls(d).horizontalGridShape->penColor();
            row = controls(d).orientationGroup->itemIndex();
            QCOMPARE(controls(d).leftMarginEdit->text(), QStringLiteral("1.5"));
            QVERIFY(!controls(d).gridBox->isChecked());
            QCOMPARE(controls(d).frameWidthBox->value(), -2);
        });
        ui().printAction->trigger();
        QCOMPARE(frame, QColor(0, 128, 255));
        QCOMPARE(row, 1);
    }

    void noPrinterWritesAPdfFile()
    {
        fx->printer.name.clear();
        QString line;
        QStringList rows;
        scriptDialog(&ReportDialogControls::printButton, [&](ReportDialog& d) {
            for (int i = 0; i < controls(d).PrinterBox->count(); ++i)
                rows << controls(d).PrinterBox->itemText(i);
            line = controls(d).PrinterBox->currentText();
        });
        fx->prompts.fileNames = {QString()}; // the save dialog cancelled
        ui().printAction->trigger();
        QCOMPARE(rows, QStringList{"Print to PDF file"});
        QCOMPARE(line, QStringLiteral("Print to PDF file"));
        QVERIFY(fx->printer.documents.isEmpty());

        scriptDialog(&ReportDialogControls::printButton);
        const QString pdf = fx->path("report.pdf");
        fx->prompts.fileNames = {pdf};
        ui().printAction->trigger();
        QCOMPARE(fx->prompts.asked.back().file.filters, QStringList{"PDF Files (*.pdf)"});
        QCOMPARE(fx->printer.documents.size(), 1);
        QCOMPARE(fx->printer.documents.front().outputFile, pdf);
    }

    // With printers installed the dialog offers each of them and "Print to
    // PDF file"; the PDF file asks for its name, and stays chosen for the
    // next Print although printers exist; choosing a printer prints there.
    void printersAndPdfFileOffered()
    {
        fx->printer.installed = {"Test printer", "Lab laser"};
        QStringList rows;
        scriptDialog(&ReportDialogControls::printButton, [&](ReportDialog& d) {
            for (int i = 0; i < controls(d).PrinterBox->count(); ++i)
                rows << controls(d).PrinterBox->itemText(i);
            QCOMPARE(controls(d).PrinterBox->currentText(), QStringLiteral("Test printer"));
            controls(d).PrinterBox->setCurrentIndex(2);
            emit controls(d).PrinterBox->activated(2);
        });
        const QString pdf = fx->path("report.pdf");
        fx->prompts.fileNames = {pdf};
        ui().printAction->trigger();
        QCOMPARE(rows, (QStringList{"Test printer", "Lab laser", "Print to PDF file"}));
        QCOMPARE(fx->printer.documents.size(), 1);
        QCOMPARE(fx->printer.documents.back().outputFile, pdf);

        QString shown;
        scriptDialog(&ReportDialogControls::printButton, [&](ReportDialog& d) {
            shown = controls(d).PrinterBox->currentText();
            controls(d).PrinterBox->setCurrentIndex(1);
            emit controls(d).PrinterBox->activated(1);
        });
        ui().printAction->trigger();
        QCOMPARE(shown, QStringLiteral("Print to PDF file"));
        QCOMPARE(fx->printer.documents.size(), 2);
        QCOMPARE(fx->printer.printerName(), QStringLiteral("Lab laser"));
        QCOMPARE(fx->printer.documents.back().outputFile, QString());
        QCOMPARE(fx->prompts.count("save"), 1);
    }

    // Preview in the dialog paints the report as the window stands, with
    // the analysis result and the time of printing, and prints nothing.
    void previewShowsTheReportWithAnalysisAndTime()
    {
        measure();
        w().setWindowTitle("Stepvane - [cell.pem]");
        ui().analysisPanel->setText(QStringLiteral("Mean G 1.2 mS"));
        fx->prompts.previewPdf = fx->path("preview.pdf");
        scriptDialog(&ReportDialogControls::cancelButton, [](ReportDialog& d) { controls(d).previewButton->click(); });
        const QDateTime before = QDateTime::currentDateTime();
        ui().printAction->trigger();
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(fx->prompts.count("preview"), 1);
        QVERIFY(fx->printer.documents.isEmpty());

        QProcess text;
        text.start("pdftotext", {"-layout", fx->prompts.previewPdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.contains("Stepvane - [cell.pem]"), qPrintable(page));
        QVERIFY2(page.contains("Analysis: Mean G 1.2 mS"), qPrintable(page));
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
        QVERIFY2(page.contains("Printed: " + before.toString(format)) ||
                     page.contains("Printed: " + after.toString(format)),
                 qPrintable(page));
        QVERIFY2(page.contains("Time / s") && page.contains("Potential / mV"), qPrintable(page));
    }

    // A printer installed while the program runs is seen at the next Print
    // and Printer setup.
    void printerInstalledSinceTheStart()
    {
        fx->printer.name.clear();
        fx->printer.installedAtRefresh = QStringLiteral("Lab laser");
        ui().printerSetupAction->trigger();
        QCOMPARE(fx->printer.refreshes, 1);
        QString line;
        scriptDialog(&ReportDialogControls::printButton, [&](ReportDialog& d) { line = controls(d).PrinterBox->currentText(); });
        ui().printAction->trigger();
        QCOMPARE(fx->printer.refreshes, 2);
        QCOMPARE(line, QStringLiteral("Lab laser"));
        QCOMPARE(fx->prompts.count("save"), 0); // printed, not a PDF file
        QCOMPARE(fx->printer.documents.size(), 1);
    }

    // File, Export graph: a PNG of the size asked in pixels, or an SVG of the
    // size asked in cm (its view box a tenth of a millimetre a unit).
    void exportGraph_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed"); // the size asked for a PNG
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG, default size") << "graph.png" << "1600 x 1000" << QSize(1600, 1000);
        QTest::newRow("PNG, 800 x 500") << "graph.png" << "800x500" << QSize(800, 500);
        QTest::newRow("SVG, default size") << "graph.svg" << "16 x 10" << QSize(1600, 1000);
        QTest::newRow("SVG, a column") << "graph.svg" << "8.5 x 5.3" << QSize(850, 530);
    }
    void exportGraph()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QSize, size);
        measure();
        const QString path = fx->path(name);
        fx->prompts.fileNames = {path};
        if (!typed.isEmpty())
            fx->prompts.inputs = {typed};
        QCOMPARE(ui().exportGraphAction->text(), QStringLiteral("Export &graph..."));
        ui().exportGraphAction->trigger();
        const auto& save = fx->prompts.asked.front();
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.file.filters, (QStringList{"PNG image (*.png)", "SVG image (*.svg)"}));
        QCOMPARE(fx->prompts.count("input"), typed.isEmpty() ? 0 : 1);
        if (name.endsWith(".svg"))
            QCOMPARE(fx->prompts.texts("input"), QStringList{"Picture size in cm (width x height):|16 x 10"});
        else
            QCOMPARE(fx->prompts.texts("input"), QStringList{"Image size in pixels (width x height):|1600 x 1000"});
        QCOMPARE(fx->prompts.count("error"), 0);
        if (name.endsWith(".svg")) {
            QSvgRenderer svg(path);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBox().size(), size);
        } else {
            QCOMPARE(QImage(path).size(), size);
        }
    }

    // Each kind of file is offered where the last one of its kind went: a
    // graph where the last graph was exported, a PDF file where the last PDF
    // went, whatever measurement was opened or saved in between, and after a
    // restart too. An export that wrote nothing moves neither; a folder that
    // is gone gives way to the measurement's.
    void exportAndPdfFoldersKeptPerKind()
    {
        // Where Export graph and Print to PDF file open their dialogs now
        // (both dialogs cancelled).
        const auto foldersOffered = [this] {
            QStringList folders;
            fx->prompts.fileNames = {QString()};
            ui().exportGraphAction->trigger();
            folders << fx->prompts.asked.back().file.directory;
            scriptDialog(&ReportDialogControls::printButton);
            fx->prompts.fileNames = {QString()};
            ui().printAction->trigger();
            folders << fx->prompts.asked.back().file.directory;
            return folders;
        };
        measure();
        QDir(fx->folder.path()).mkpath("graphs");
        QDir(fx->folder.path()).mkpath("reports");
        fx->printer.name.clear();
        fx->prompts.fileNames = {fx->path("graphs/a.png")};
        fx->prompts.inputs = {"800 x 500"};
        ui().exportGraphAction->trigger();
        scriptDialog(&ReportDialogControls::printButton);
        fx->prompts.fileNames = {fx->path("reports/a.pdf")};
        ui().printAction->trigger();
        fx->prompts.fileNames = {fx->path("run.pem")};
        ui().saveAction->trigger();

        QCOMPARE(foldersOffered(), (QStringList{fx->path("graphs"), fx->path("reports")}));

        // Chosen elsewhere, then the size question cancelled: nothing written.
        QDir(fx->folder.path()).mkpath("elsewhere");
        fx->prompts.fileNames = {fx->path("elsewhere/b.png")};
        fx->prompts.inputs = {QString()};
        ui().exportGraphAction->trigger();
        QVERIFY(!QFile::exists(fx->path("elsewhere/b.png")));

        w().close();
        fx->start();
        const IniFile ini(w().settingsFilePath());
        QCOMPARE(ini.readString("Setup", "Graph export dir", "-"), fx->path("graphs") + "/");
        QCOMPARE(ini.readString("Setup", "PDF dir", "-"), fx->path("reports") + "/");
        QCOMPARE(foldersOffered(), (QStringList{fx->path("graphs"), fx->path("reports")}));

        // The folders gone: the measurement's folder, as before any export.
        QVERIFY(QDir(fx->path("graphs")).removeRecursively());
        QVERIFY(QDir(fx->path("reports")).removeRecursively());
        QCOMPARE(foldersOffered(), (QStringList{fx->folder.path() + "/", fx->folder.path() + "/"}));
    }

    // A size that is not one, or a cancelled question: nothing is saved.
    void exportGraphRefusesABadSize()
    {
        const QString path = fx->path("graph.png");
        fx->prompts.fileNames = {path, path};
        fx->prompts.inputs = {"big", ""};
        ui().exportGraphAction->trigger();
        QCOMPARE(fx->prompts.texts("error"),
                 QStringList{"\"big\" is not an image size. Give the width and the height in pixels, each from "
                             "100 to 20000, as in \"1600 x 1000\"; nothing was saved."});
        ui().exportGraphAction->trigger();
        QCOMPARE(fx->prompts.count("error"), 1);
        QVERIFY(!QFile::exists(path));
    }

    // A full disk (a small tmpfs with 8 KiB left): the system's reason in
    // the error box Save uses, and the old image stays whole. Needs root.
    void exportGraphOnAFullDisk()
    {
        const QByteArray previous("an earlier graph");
        // Written before the disk is filled: 8 KiB are left for the new image.
        FullDisk disk(8192 + 4096);
        if (!disk.ready())
            QSKIP("mounting a small file system needs root");
        const QString path = disk.path("graph.png");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(previous), previous.size());
        }
        measure();
        fx->prompts.fileNames = {path};
        fx->prompts.inputs = {"1600 x 1000"};
        ui().exportGraphAction->trigger();
        QCOMPARE(fx->prompts.texts("error"), QStringList{path + " could not be saved: No space left on device"});
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), previous);
    }

    void refusedJobIsReported()
    {
        fx->printer.failNext = true;
        scriptDialog(&ReportDialogControls::printButton);
        ui().printAction->trigger();
        QCOMPARE(fx->prompts.texts("error"), QStringList{"The printer refused the job."});
        QVERIFY(!fx->program->printBox().isVisible());
    }

    void printerSetup()
    {
        ui().printerSetupAction->trigger();
        QCOMPARE(fx->prompts.count("printer"), 1);
        QVERIFY(fx->printer.documents.isEmpty());
    }

    // The page setup comes from the settings into the dialog and the printer,
    // and goes back at close.
    void pageSetupKeptBetweenRuns()
    {
        QCOMPARE(controls(dialog()).leftMarginEdit->text(), QStringLiteral("2.0"));
        scriptDialog(&ReportDialogControls::cancelButton, [](ReportDialog& d) {
            controls(d).topMarginEdit->setText("3.25");
            controls(d).orientationGroup->button(1)->click();
        });
        ui().printAction->trigger();
        w().close();
        const IniFile ini(fx->path("stepvane.ini"));
        QCOMPARE(ini.readString("Page setup", "Top", ""), QStringLiteral("3.25"));
        QCOMPARE(ini.readInteger("Page setup", "Orientation", -1), 1);

        fx->printer.setLandscape(false);
        fx->start();
        QCOMPARE(controls(dialog()).topMarginEdit->text(), QStringLiteral("3.25"));
        QVERIFY(fx->printer.isLandscape());
    }

    // The report font is the report's own: the main window keeps its look.
    void reportFontLeavesTheWindowAlone()
    {
        const QFont before = w().font();
        QFile file(fx->path("stepvane.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Page setup]\r\nFont name=Courier New\r\nFont size=20\r\nFont style=Bold\r\n");
        file.close();
        fx->start();
        QCOMPARE(w().printFont().pointSize(), 20);
        QVERIFY(w().printFont().bold());
        QCOMPARE(w().font(), before);
    }
};

STEPVANE_TEST(PrintCommandTest)
#include "print_test.moc"
