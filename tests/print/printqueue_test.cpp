/*
 * Checks report printing end to end. A Report fixture builds sample content and paints it through
 * QtReportPrinter, either into the StepvanePDF CUPS queue or into a PDF file. checkPdf then reads
 * the result back with poppler's pdfinfo and pdftotext and compares the page count, the paper size
 * and the printed text lines. For the queue, a random token in the job title lets arrivedPdf find
 * the finished file in the cups-pdf output folders, which are polled until it appears. Other cases
 * test QtReportPrinter's static queue choice and how refresh picks up a queue installed after
 * construction.
 */
#include "testmain.h"

#include "print/qtreportprinter.h"
#include "print/reportpainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cmath>
#include <vector>

namespace {

// Name of the CUPS queue the queue tests need; when it is not installed they are skipped, or
// failed if STEPVANE_REQUIRE_PRINT_QUEUE is set.
const QString Queue = QStringLiteral("StepvanePDF");

// Runs a poppler tool on the file; its standard output, or empty on failure.
QString poppler(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that cannot start, runs past 60 s, crashes or exits non-zero yields an empty string,
    // which the parsers below turn into an invalid size or a page count of -1.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    // -layout keeps each printed line's words together on one text line, so checkPdf can look for
    // whole phrases such as "X axis: 0 .. 100 s"; the trailing "-" sends the text to standard
    // output.
    return poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QString pdfInfo(const QString& path)
{
    return poppler(QStringLiteral("pdfinfo"), {path});
}

// "Page size: 595.28 x 841.89 pts (A4)" as a size in points.
QSizeF pageSizeOf(const QString& info)
{
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                       .match(info);
    // Without a match, for example when pdfinfo failed, the result is an invalid QSizeF of -1 x
    // -1, so the tolerance checks in checkPdf fail rather than pass.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

int pageCountOf(const QString& info)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 marks no match, which fails the page count check and makes arrivedPdf pass the file over.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A finished PDF from cups-pdf whose name holds the token: in the job
// owner's ~/PDF, or the folder for owners it does not know.
QString arrivedPdf(const QString& token)
{
    // The job owner's ~/PDF is searched before the anonymous folder, and the first matching file
    // wins.
    for (const QString& folder : {QDir::home().filePath(QStringLiteral("PDF")),
                                  QStringLiteral("/var/spool/cups-pdf/ANONYMOUS")}) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        // A file is taken only once pdfinfo reads at least one page from it, so a PDF still being
        // written is skipped and found on a later poll.
        for (const QFileInfo& f : files)
            if (f.fileName().contains(token) && pageCountOf(pdfInfo(f.filePath())) > 0)
                return f.filePath();
    }
    return {};
}

// Sample report shared by the queue and file tests: 2000 points at 0.05 s steps (0 to 99.95 s),
// the title, settings texts, description, analysis and time of printing, with 2 cm margins and 12
// pt Arial.
struct Report {
    std::vector<DataPoint> points;
    ReportContent content;
    ReportStyle style;

    explicit Report(const QString& title)
    {
        // Potentials stay between 0.1 and 0.9 V (0.5 plus or minus 0.4 times a sine), inside the
        // -0.5 to 1.5 V axis set below.
        for (int i = 0; i < 2000; ++i)
            points.push_back({i * 0.05, 1e-7, 0.5 + 0.4 * std::sin(i * 0.01)});
        content.title = title;
        // Read in order as time axis ends and unit, potential axis ends and unit, period and unit,
        // damping and unit, current and unit, which checkPdf expects as "X axis: 0 .. 100 s", "Y
        // axis: -500 .. 1500 mV" and so on.
        content.texts = {"0", "100", "s", "-500", "1500", "mV", "50", "ms", "0", "%", "100", "nA"};
        content.description = {QStringLiteral("Platinum disc in 0.1 M KCl")};
        content.analysis = QStringLiteral("Mean G 1.2 mS");
        content.printedAt = QStringLiteral("2026-12-16 14:05");
        content.curve.points = points;
        content.curve.axes.timeMin = 0;
        content.curve.axes.timeMax = 100;
        content.curve.axes.potMin = -0.5;
        content.curve.axes.potMax = 1.5;
        content.curve.axes.timeFactor = 1;
        // potFactor 0.001 shows the axis in millivolts, matching the "Potential / mV" title
        // checkPdf looks for.
        content.curve.axes.potFactor = 0.001;
        content.curve.timeUnit = QStringLiteral("s");
        content.curve.potUnit = QStringLiteral("mV");
        style.marginLeft = style.marginTop = style.marginRight = style.marginBottom = "2.0";
        style.font = QFont(QStringLiteral("Arial"), 12);
    }

    bool printOn(QtReportPrinter& printer, QString* error) const
    {
        // The metrics are taken once, before printing, and the paint callback captures them by
        // reference.
        const PageMetrics page = printer.metrics();
        return printer.print(content.title, [&](QPainter& p) { paintReport(p, page, content, style); },
                             error);
    }
};

void checkPdf(const QString& path, const QString& title, const PageMetrics& page)
{
    const QString info = pdfInfo(path);
    // The queue or the file output must produce exactly one page.
    QCOMPARE(pageCountOf(info), 1);
    // The paper of the printer's page in points (1/72 inch).
    const QSizeF size = pageSizeOf(info);
    // paperWidth is in device pixels, and times 72 / dpi it becomes points as pdfinfo reports them
    // (A4 width 595.28 pt); 1.5 pt of tolerance absorbs the rounding of the pixel size.
    QVERIFY2(std::abs(size.width() - page.paperWidth * 72.0 / page.dpiX) < 1.5, qPrintable(info));
    QVERIFY2(std::abs(size.height() - page.paperHeight * 72.0 / page.dpiY) < 1.5, qPrintable(info));
    const QString text = pdfText(path);
    for (const QString& expected : {title, QStringLiteral("Y axis: -500 .. 1500 mV"),
                                    QStringLiteral("X axis: 0 .. 100 s"),
                                    QStringLiteral("Measurement period: 50 ms"),
                                    QStringLiteral("Signal damping: 0 %"),
                                    QStringLiteral("Current: 100 nA"),
                                    QStringLiteral("Analysis: Mean G 1.2 mS"),
                                    QStringLiteral("Printed: 2026-12-16 14:05"),
                                    QStringLiteral("Time / s"), QStringLiteral("Potential / mV"),
                                    QStringLiteral("Platinum disc in 0.1 M KCl")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " not in:\n" + text));
}

} // namespace

// The report on a real CUPS queue (cups-pdf, started by
// scripts/start-print-queue.sh) and, without a printer, in a PDF file.
class PrintQueueTest : public QObject {
    Q_OBJECT

private slots:
    void reportArrivesFromTheQueue()
    {
        // Only with STEPVANE_REQUIRE_PRINT_QUEUE set is a missing queue a failure rather than a
        // skip.
        if (QPrinterInfo::printerInfo(Queue).isNull()) {
            if (qEnvironmentVariableIsSet("STEPVANE_REQUIRE_PRINT_QUEUE"))
                QFAIL("no StepvanePDF queue: scripts/start-print-queue.sh did not set it up");
            QSKIP("no StepvanePDF queue: run scripts/start-print-queue.sh (make test does)");
        }
        QtReportPrinter printer(Queue);
        QCOMPARE(printer.printerName(), Queue);
        printer.setLandscape(false);
        // Twelve hex digits of a fresh UUID make the job title, and so the cups-pdf file name,
        // unique to this run, so PDFs left in the output folders by earlier runs do not match.
        const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString title = QStringLiteral("Stepvane - [cups") + token + QStringLiteral(".pem]");
        const Report report(title);
        QString error;
        QVERIFY2(report.printOn(printer, &error), qPrintable(error));

        // The job goes through the scheduler and ghostscript on their own time.
        QString pdf;
        // Polls arrivedPdf for up to two minutes; the assignment inside the condition keeps the
        // found path for checkPdf.
        QTRY_VERIFY_WITH_TIMEOUT(!(pdf = arrivedPdf(token)).isEmpty(), 120000);
        checkPdf(pdf, title, printer.metrics());
        // Removing the PDF keeps the shared output folder from filling up across runs.
        QFile::remove(pdf);
    }

    // The selected queue while it is installed; otherwise the system's
    // default, else the first, else none.
    void chooseQueue_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("none before, one installed since") << "" << QStringList{"Lab"} << "" << "Lab";
        QTest::newRow("none before, the default among several") << "" << QStringList{"A", "B"} << "B" << "B";
        QTest::newRow("the selected one stays") << "A" << QStringList{"A", "B"} << "B" << "A";
        QTest::newRow("the selected one removed") << "C" << QStringList{"A", "B"} << "B" << "B";
        // A default that is not installed is ignored, and the first installed queue is taken.
        QTest::newRow("a default not installed") << "" << QStringList{"A", "B"} << "X" << "A";
        QTest::newRow("all removed") << "A" << QStringList{} << "" << "";
    }
    void chooseQueue()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, installed);
        QFETCH(QString, systemDefault);
        // QTEST compares the static choice with the row's "chosen" column; no printer or CUPS call
        // is involved.
        QTEST(QtReportPrinter::chooseQueue(current, installed, systemDefault), "chosen");
    }

    // A printer made while no queue was known finds the installed queue at
    // its next look, and keeps its orientation.
    void refreshFindsAnInstalledQueue()
    {
        if (QPrinterInfo::printerInfo(Queue).isNull()) {
            if (qEnvironmentVariableIsSet("STEPVANE_REQUIRE_PRINT_QUEUE"))
                QFAIL("no StepvanePDF queue: scripts/start-print-queue.sh did not set it up");
            QSKIP("no StepvanePDF queue: run scripts/start-print-queue.sh (make test does)");
        }
        // An empty name builds a printer with no queue, as when none was known at start.
        QtReportPrinter printer{QString()};
        printer.setLandscape(true);
        QVERIFY(printer.printerName().isEmpty());
        printer.refresh();
        QCOMPARE(printer.printerName(), QtReportPrinter::defaultQueue());
        QVERIFY(!printer.printerName().isEmpty());
        QVERIFY(printer.isLandscape());
        // The pointer is kept so the check after a second refresh can show that a queue still
        // installed keeps the same QPrinter object.
        const QPrinter* target = printer.setupTarget();
        printer.refresh(); // still installed: the same printer
        QCOMPARE(printer.setupTarget(), target);
    }

    // With no queue the printer writes to the file set by setOutputFileName, and landscape shows
    // in the metrics as paper wider than tall.
    void noPrinterWritesThePdfFile()
    {
        QTemporaryDir dir;
        QtReportPrinter printer{QString()};
        QVERIFY(printer.printerName().isEmpty());
        printer.setLandscape(true);
        const QString path = dir.filePath("report.pdf");
        printer.setOutputFileName(path);
        const Report report(QStringLiteral("Stepvane - [nothing installed.pem]"));
        QString error;
        QVERIFY2(report.printOn(printer, &error), qPrintable(error));
        const PageMetrics page = printer.metrics();
        QVERIFY(page.paperWidth > page.paperHeight);
        checkPdf(path, report.content.title, page);

        // A folder that does not exist: the reason, and no file.
        printer.setOutputFileName(dir.filePath("missing/report.pdf"));
        QVERIFY(!report.printOn(printer, &error));
        // Only the path has to appear in the message; its other wording is free.
        QVERIFY2(error.contains("missing/report.pdf"), qPrintable(error));
    }
};

STEPVANE_TEST(PrintQueueTest)
#include "printqueue_test.moc"
