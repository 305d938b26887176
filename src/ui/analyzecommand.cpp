/*
 * Writes the transition analysis of measurement files as CSV: first a header, then for each file
 * that can be read either one error row for a program that cannot run, one row per analysed step
 * of a programmed run, or one row per transition (one outcome row when there are none). number,
 * field and row build the bytes of each line; each file's rows are gathered in a buffer and
 * written with one fwrite. A file that cannot be read adds a line on err, sets the return status
 * to 1 and leaves no row, and the next file is still analysed. The output is flushed before the
 * status is returned.
 */
#include "ui/analyzecommand.h"

#include "ui/fileanalysis.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

namespace {

// Seven significant digits in the general format, written without any locale: 0.0123456789 gives
// "0.01234568" and 1e-9 gives "1e-09".
QByteArray number(double value)
{
    // NaN or infinity leaves the CSV cell empty.
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    // A conversion error also gives an empty field.
    return ec == std::errc() ? QByteArray(buffer, int(end - buffer)) : QByteArray();
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
QByteArray field(const QString& text)
{
    // The check runs on the UTF-8 bytes; multibyte sequences never contain these ASCII bytes, so
    // it stays exact. Example: a,"b becomes "a,""b".
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// Fields are joined by commas with none at the end, and the line ends with '\n'; an empty field
// gives two commas in a row.
QByteArray row(std::initializer_list<QByteArray> fields)
{
    QByteArray line;
    bool first = true;
    for (const QByteArray& f : fields) {
        if (!first)
            line += ',';
        line += f;
        first = false;
    }
    return line + '\n';
}

// The CSV's result words: the file texts in lower case.
QByteArray resultText(const QString& text) { return (text.left(1).toLower() + text.mid(1)).toUtf8(); }

// What a row calls its step: "step 2 (Level)", "the current typed at 18 s".
QByteArray stepWords(const StepTransition& step)
{
    // A numbered step wins; otherwise a positive start time means a current typed during the run,
    // and zero means the current held from the start.
    if (step.step > 0)
        return "step " + QByteArray::number(step.step) + " (" + appliedKindName(step.kind).toUtf8() + ")";
    if (step.start > 0)
        return "the current typed at " + number(step.start) + " s";
    return "the current from the start";
}

// A run whose set-point changed: one row per analysed step (Open and Close
// steps carry no current and are left out) in time order, numbered among
// the transitions found. A step ended at its limit has its transition
// there; the reverse step of a reversal says so with τr/tf. A ramp's i·τ½
// column holds its own Sand quantity, (2/3)·β·τ^(3/2) from 0 A, and no n
// or αn (those hold for a constant current only).
QByteArray programRows(const QByteArray& file, const ProgramAnalysis& analysis, const QByteArray& method)
{
    QByteArray lines;
    // The reverse step is the one right after the forward step: forwardStep 3 gives index 4.
    // Without a reversal, -1 never matches an index.
    const int reverse = analysis.reversal ? analysis.reversal->forwardStep + 1 : -1;
    // Only found transitions are counted: with transitions at steps 0 and 2 and none at step 1,
    // the rows are numbered 1 and 2.
    qulonglong count = 0;
    for (std::size_t i = 0; i < analysis.steps.size(); ++i) {
        const StepTransition& step = analysis.steps[i];
        const QByteArray words = stepWords(step);
        if (!step.found) {
            QByteArray result = "no transition in " + words;
            if (analysis.reversal && int(i) == analysis.reversal->forwardStep)
                result +=
                    ": the forward step of a reversal (t_f " + number(analysis.reversal->forwardTime) + " s)";
            // A step without a transition gets no transition number, τ, i·τ½ or potential.
            lines += row({file, {}, number(step.current), {}, {}, method, {}, {}, {}, {}, result});
            continue;
        }
        QByteArray result = "transition in " + words;
        // The reversal wording replaces the limit notes instead of adding to them.
        if (int(i) == reverse)
            result =
                "reverse transition in " + words + " (tau_r/t_f " + number(analysis.reversal->ratio) + ")";
        else if (step.firstReading)
            result += " at its limit, at its first reading (the limit was passed already)";
        else if (step.atLimit)
            result += " at its limit";
        if (step.ramp())
            result += step.current == 0 ? "; i_sqrt_tau holds the ramp's Sand quantity (2/3)*beta*tau^(3/2)"
                                        : "; i_sqrt_tau holds the ramp's Sand quantity i0*tau^(1/2) + "
                                          "(2/3)*beta*tau^(3/2)";
        // E(τ/4), n and αn stay empty on every row of a programmed run.
        lines += row({file,
                      QByteArray::number(++count),
                      number(step.current),
                      number(step.tau),
                      number(step.sandQuantity),
                      method,
                      number(step.potential),
                      {},
                      {},
                      {},
                      field(QString::fromUtf8(result))});
    }
    // A run with no analysed step still gets one row that says so.
    if (analysis.steps.empty())
        lines += row({file, {}, {}, {}, {}, method, {}, {}, {}, {}, "no step with a current"});
    return lines;
}

} // namespace

std::optional<TransitionMethod> transitionMethodFromWord(const QString& word)
{
    if (word == QLatin1String("steepest"))
        return TransitionMethod::Steepest;
    if (word == QLatin1String("tangents"))
        return TransitionMethod::Tangents;
    // "quarter" is a second word for the same method.
    if (word == QLatin1String("half-height") || word == QLatin1String("quarter"))
        return TransitionMethod::HalfHeight;
    return std::nullopt;
}

QString transitionMethodWord(TransitionMethod method)
{
    // Only HalfHeight gets a fixed word here; every other method uses its name from
    // transitionMethodName.
    return method == TransitionMethod::HalfHeight ? QStringLiteral("half-height")
                                                  : transitionMethodName(method);
}

QString analyzeCsvHeader()
{
    return QStringLiteral(
        "file,transition,current_A,tau_s,i_sqrt_tau_A_s05,method,E_tau_V,E_tau4_V,n,alpha_n,result");
}

int analyzeFiles(const QStringList& files, TransitionMethod method, std::FILE* out, std::FILE* err)
{
    int status = 0;
    // The header is written even when no file is named or none can be read.
    const QByteArray header = analyzeCsvHeader().toUtf8() + '\n';
    std::fwrite(header.constData(), 1, std::size_t(header.size()), out);
    const QByteArray methodWord = transitionMethodWord(method).toUtf8();
    for (const QString& path : files) {
        const FileTransitions file = analyseFileTransitions(path, method);
        if (!file.read) {
            std::fprintf(err, "stepvane: %s: %s\n", qPrintable(path), qPrintable(file.error));
            // The failure is remembered, but the remaining files are still analysed.
            status = 1;
            continue;
        }
        for (const QString& note : file.notes)
            std::fprintf(err, "stepvane: %s\n", qPrintable(note));
        QByteArray lines;
        // A programmed run whose program cannot run has no currents to
        // analyse with: its row says so instead of giving i·τ½ at 0 A.
        if (!file.programError.isEmpty()) {
            lines += row({field(path),
                          {},
                          {},
                          {},
                          {},
                          methodWord,
                          {},
                          {},
                          {},
                          {},
                          field(QStringLiteral("its current program cannot be run: ") + file.programError)});
            std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
            continue;
        }
        // A programmed run's step rows replace the plain transition rows.
        if (file.program) {
            lines += programRows(field(path), *file.program, methodWord);
            std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
            continue;
        }
        const TransitionAnalysis& a = file.analysis;
        // With no transition, the single row carries the file's current and its outcome text.
        if (a.transitions.empty())
            lines += row({field(path),
                          {},
                          number(file.current),
                          {},
                          {},
                          methodWord,
                          {},
                          {},
                          {},
                          {},
                          resultText(fileOutcomeText(a.outcome))});
        for (std::size_t i = 0; i < a.transitions.size(); ++i) {
            const Transition& t = a.transitions[i];
            // Diagnostics appear on the first row only, and only when they are valid.
            const bool first = i == 0 && a.diagnostics.valid;
            lines += row({field(path), QByteArray::number(qulonglong(i + 1)), number(t.current),
                          number(t.time), number(t.sandProduct), methodWord, number(t.potential),
                          first ? number(a.diagnostics.quarterPotential) : QByteArray(),
                          first ? number(a.diagnostics.n) : QByteArray(),
                          first ? number(a.diagnostics.alphaN) : QByteArray(),
                          std::isfinite(t.time) ? QByteArray("transition")
                                                : QByteArray("transition: no tau by this method")});
        }
        std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
    }
    // Flushed so everything is out before the caller acts on the status.
    std::fflush(out);
    return status;
}
