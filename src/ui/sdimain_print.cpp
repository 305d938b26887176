// Printing: the window's side of the report (what it shows when the report
// is drawn); the dialog, the printer and the export are ReportCommands'.
#include "analysis/analysistext.h"
#include "core/numbertext.h"
#include "data/programsettings.h"
#include "sdimain.h"

#include <QDateTime>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QStringList memoLines(const QPlainTextEdit* memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The currents of a run at constant current whose current was typed during
// it: "300 nA from 0 s, 600 nA from 18.00 s (typed)"; "" otherwise. At most
// a dozen, then how many more.
QString typedCurrentsText(std::span<const AppliedChange> record)
{
    const bool typed = std::any_of(record.begin(), record.end(), [](const AppliedChange& c) {
        return c.cause == AppliedChange::Cause::Typed;
    });
    const bool constant = std::all_of(record.begin(), record.end(), [](const AppliedChange& c) {
        return c.kind == AppliedChange::Kind::Constant;
    });
    if (!typed || !constant)
        return {};
    QStringList parts;
    for (const AppliedChange& c : record) {
        if (parts.size() == 12) {
            parts << QStringLiteral("+%1 more").arg(record.size() - 12);
            break;
        }
        parts << QStringLiteral("%1 from %2 s%3")
                     .arg(siText(c.current, QStringLiteral("A")),
                          c.time == 0 ? QStringLiteral("0") : numtext::formatStr(c.time, 4),
                          c.cause == AppliedChange::Cause::Typed ? QStringLiteral(" (typed)") : QString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

void TSDIAppForm::Printersetup1Click() { reports_.printerSetup(); }

void TSDIAppForm::Print1Click()
{
    reports_.print([this] { return reportContent(); }, document().initialDir());
}

// The report as the window stands at the moment it is drawn.
ReportContent TSDIAppForm::reportContent()
{
    XYFactors(); // the axis ranges as the fields stand now
    ReportContent c;
    c.title = windowTitle();
    c.texts = fieldTexts();
    c.description = memoLines(Memo1);
    if (Edit8->text().isEmpty() && programHasCommands(programLines()))
        c.program = programLines();
    c.curve = curveSnapshot();
    c.applied = typedCurrentsText(c.curve.applied);
    CurveAnalysis analysis = curveAnalysis(c.curve);
    c.secondCurve = std::move(analysis.conductance);
    c.construction = std::move(analysis.construction);
    c.analysis = Panel4->text();
    c.printedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return c;
}

void TSDIAppForm::ExportGraph1Click()
{
    XYFactors(); // the axis ranges as the fields stand now
    reports_.exportGraph([this] { return curveSnapshot(); }, windowTitle(), document().initialDir());
}
