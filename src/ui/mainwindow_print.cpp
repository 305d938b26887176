// Printing: the window's side of the report (what it shows when the report
// is drawn); the dialog, the printer and the export are ReportCommands'.
#include "analysis/analysistext.h"
#include "data/programsettings.h"
#include "mainwindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

void MainWindow::printerSetup() { reports_.printerSetup(); }

void MainWindow::printReport()
{
    reports_.print([this] { return reportContent(); }, document().initialDir());
}

// The report as the window stands at the moment it is drawn.
ReportContent MainWindow::reportContent()
{
    applyAxisFields(); // the axis ranges as the fields stand now
    ReportContent c;
    c.title = windowTitle();
    c.texts = fieldTexts();
    c.description = descriptionMemo->lines();
    // The program as the run would take it, whether it would run or not.
    if (const ParsedProgram program = runProgram(); !program.ok() || !program.steps.empty())
        c.program = programMemo->lines();
    c.curve = curveSnapshot();
    c.applied = typedCurrentsText(c.curve.applied);
    CurveAnalysis analysis = curveAnalysis(c.curve);
    c.secondCurve = std::move(analysis.conductance);
    c.construction = std::move(analysis.construction);
    c.analysis = analysisPanel->text();
    c.printedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return c;
}

void MainWindow::exportGraph()
{
    applyAxisFields(); // the axis ranges as the fields stand now
    reports_.exportGraph([this] { return curveSnapshot(); }, windowTitle(), document().initialDir());
}
