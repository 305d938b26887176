/*
 * Turns the analysis of measurement files into CSV rows. analyzeFiles first analyses every file
 * and fits one Sand plot over the points that sandRow picks. It then writes each file's rows in
 * the order given, appending the fit's columns only on the rows that are its points. Every row
 * goes through row(), which joins the fields with commas and adds the nine Sand columns;
 * programmed runs go through writeProgramRows, and other runs give one row per transition.
 * AnalyzeOptions registers the options, and run() checks the method word, the files and the
 * solution options before calling analyzeFiles.
 */
#include "commands/analyzecommand.h"

#include "commands/fileanalysis.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <vector>

namespace {

QByteArray number(double value)
{
    // A non-finite value gives an empty field. A finite one gets general format with 7 significant
    // digits, so 22.2834567 becomes "22.28346".
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    // A failed conversion also gives an empty field rather than partial text.
    return ec == std::errc() ? QByteArray(buffer, int(end - buffer)) : QByteArray();
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Tested on the UTF-8 bytes, so a field with none of these four characters goes out unchanged.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    // Inner quotes are doubled before the field is wrapped, so a"b becomes "a""b".
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// The Sand plot's columns: the fit over the files' points and what it
// gives of the solution, on the rows that are its points.
constexpr int SandColumns = 9;
// Nine bare commas stand for the nine empty Sand columns, each with its leading comma, so every
// row keeps the header's 22 columns (13 fields and 9 Sand columns).
QByteArray emptySand() { return QByteArray(SandColumns, ','); }

QByteArray sandColumns(const SandPlotFit& fit, const SandDerived& derived)
{
    if (!fit.valid)
        return emptySand();
    // Only one pair is filled: derived.diffusion sends the value and its uncertainty to D's pair,
    // otherwise to C's pair, and the other pair stays empty.
    QByteArray d, ud, c, uc;
    if (derived.valid) {
        (derived.diffusion ? d : c) = number(derived.value);
        (derived.diffusion ? ud : uc) = number(derived.uncertainty);
    }
    QByteArray text;
    // The order matches the header's last nine columns: slope, u(slope), intercept, u(intercept),
    // χ²ᵣ, D, u(D), C, u(C).
    for (const QByteArray& f : {number(fit.slope), number(fit.slopeUncertainty), number(fit.intercept),
                                number(fit.interceptUncertainty), number(fit.reducedChiSquare), d, ud, c, uc})
        text += ',' + f;
    return text;
}

// A row: the fields, then the Sand plot's columns (`sand`, each with its
// leading comma).
QByteArray row(std::initializer_list<QByteArray> fields, const QByteArray& sand)
{
    // The fields are joined with commas and have no leading comma; `sand` brings its own commas
    // before the line end.
    QByteArray line;
    bool first = true;
    for (const QByteArray& f : fields) {
        if (!first)
            line += ',';
        line += f;
        first = false;
    }
    return line + sand + '\n';
}

// The CSV's result words: the file texts in lower case.
QByteArray resultText(const QString& text) { return (text.left(1).toLower() + text.mid(1)).toUtf8(); }

// What a row calls its step: "step 2 (Level)", "the current typed at 18 s".
QByteArray stepWords(const StepTransition& step)
{
    // A positive step number names a program step. Otherwise a positive start time names a current
    // typed during the run, and a zero start means the current applied from the beginning.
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
// or αn (those hold for a constant current only). Written out as it goes:
// a record of a million changes gives a hundred megabytes of rows.
void writeProgramRows(std::FILE* out, const QByteArray& file, const ProgramAnalysis& analysis,
                      const QByteArray& method, int sandStep, const QByteArray& sand)
{
    // Rows pile up in `lines` and are written once they reach 64 KiB (1 << 16 bytes), so a long
    // record never holds all its rows in memory.
    QByteArray lines;
    const auto flush = [&] {
        std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
        lines.clear();
    };
    // This is the index of the step after the reversal's forward step. Without a reversal it is
    // -1, which no index matches.
    const int reverse = analysis.reversal ? analysis.reversal->forwardStep + 1 : -1;
    // Only found transitions are counted. If steps 0 and 2 have a transition and step 1 has none,
    // their rows are numbered 1 and 2.
    qulonglong count = 0;
    for (std::size_t i = 0; i < analysis.steps.size(); ++i) {
        if (lines.size() >= (1 << 16))
            flush();
        const StepTransition& step = analysis.steps[i];
        const QByteArray words = stepWords(step);
        if (!step.found) {
            // A step without a transition gets a row with only its current, the method and the
            // result. When it is a reversal's forward step, the result also gives t_f.
            QByteArray result = "no transition in " + words;
            if (analysis.reversal && int(i) == analysis.reversal->forwardStep)
                result +=
                    ": the forward step of a reversal (t_f " + number(analysis.reversal->forwardTime) + " s)";
            lines += row({file, {}, number(step.current), {}, {}, method, {}, {}, {}, {}, result, {}, {}},
                         int(i) == sandStep ? sand : emptySand());
            continue;
        }
        QByteArray result = "transition in " + words;
        // The reverse step is tested first, so a reverse step that also ended at its limit reports
        // only τr/tf. u(τr/tf) is added only when it is finite.
        if (int(i) == reverse)
            result = "reverse transition in " + words + " (tau_r/t_f " + number(analysis.reversal->ratio) +
                (std::isfinite(analysis.reversal->ratioUncertainty)
                     ? " +- " + number(analysis.reversal->ratioUncertainty)
                     : QByteArray()) +
                ")";
        else if (step.firstReading)
            result += " at its limit, at its first reading (the limit was passed already)";
        else if (step.atLimit)
            result += " at its limit";
        if (step.ramp())
            result += step.current == 0 ? "; i_sqrt_tau holds the ramp's Sand quantity (2/3)*beta*tau^(3/2)"
                                        : "; i_sqrt_tau holds the ramp's Sand quantity i0*tau^(1/2) + "
                                          "(2/3)*beta*tau^(3/2)";
        // The result goes through field() because the step's kind name is not fixed here and could
        // bring a comma or quote.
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
                      field(QString::fromUtf8(result)),
                      number(step.tauUncertainty),
                      number(step.sandQuantityUncertainty)},
                     int(i) == sandStep ? sand : emptySand());
    }
    // With no step at all, one row still names the file and says why nothing is there.
    if (analysis.steps.empty())
        lines += row({file, {}, {}, {}, {}, method, {}, {}, {}, {}, "no step with a current", {}, {}},
                     emptySand());
    // The last flush writes whatever stayed below the 64 KiB mark, including this empty-run row.
    flush();
}

} // namespace

std::optional<TransitionMethod> transitionMethodFromWord(const QString& word)
{
    // Matching is exact and case-sensitive, so "Steepest" gives nothing. "quarter" maps to the
    // same method as "half-height".
    if (word == QLatin1String("steepest"))
        return TransitionMethod::Steepest;
    if (word == QLatin1String("tangents"))
        return TransitionMethod::Tangents;
    if (word == QLatin1String("half-height") || word == QLatin1String("quarter"))
        return TransitionMethod::HalfHeight;
    return std::nullopt;
}

QString transitionMethodWord(TransitionMethod method)
{
    // Only HalfHeight's word is fixed here; the other methods take their word from
    // transitionMethodName.
    return method == TransitionMethod::HalfHeight ? QStringLiteral("half-height")
                                                  : transitionMethodName(method);
}

std::optional<SandSolution> sandSolutionFromOptions(const std::optional<QString>& electrons,
                                                    const std::optional<QString>& area,
                                                    const std::optional<QString>& concentration,
                                                    const std::optional<QString>& diffusion, QString* error)
{
    // The error is cleared first so that, afterwards, a non-empty error both marks failure and
    // holds only the first problem found.
    error->clear();
    // With none of the four options given, the result is nothing and the error stays empty: the
    // Sand columns then carry no D or C.
    if (!electrons && !area && !concentration && !diffusion)
        return std::nullopt;
    // A missing option reads as 0 and fails as "needed as well"; a given one fails unless it is a
    // finite number above 0. The message is set only while error is empty, so the first failure
    // wins.
    const auto positive = [&](const std::optional<QString>& text, const char* option, double& value) {
        bool ok = false;
        value = text ? text->trimmed().toDouble(&ok) : 0.0;
        if (ok && value > 0 && std::isfinite(value))
            return true;
        if (error->isEmpty())
            *error = text
                ? QStringLiteral("--%1 needs a number above 0, not '%2'.").arg(QLatin1String(option), *text)
                : QStringLiteral("--%1 is needed as well.").arg(QLatin1String(option));
        return false;
    };
    SandSolution s;
    double n = 0, cm2 = 0, value = 0;
    positive(electrons, "electrons", n);
    // The whole-number test runs only after the value has passed as positive. For example, "2.5"
    // passes the first check and fails here, and "100" fails on the limit of 99.
    if (error->isEmpty() && (n != std::floor(n) || n > 99))
        *error = QStringLiteral("--electrons needs a whole number from 1 to 99, not '%1'.").arg(*electrons);
    positive(area, "area", cm2);
    // Exactly one of the two is accepted; both or neither are refused before any value is read.
    if (error->isEmpty() && bool(concentration) == bool(diffusion))
        *error = QStringLiteral("Give either --concentration or --diffusion.");
    if (error->isEmpty())
        positive(concentration ? concentration : diffusion, concentration ? "concentration" : "diffusion",
                 value);
    if (!error->isEmpty())
        return std::nullopt;
    s.electrons = int(n);
    // 1 cm² is 1e-4 m², so --area 0.07 gives 7e-6 m².
    s.area = cm2 * 1e-4; // m²
    s.concentrationGiven = bool(concentration);
    if (concentration)
        s.concentration = value; // mmol/L = mol/m³
    else
        s.diffusion = value * 1e-4; // m²/s
    return s;
}

QString analyzeCsvHeader()
{
    return QStringLiteral(
        "file,transition,current_A,tau_s,i_sqrt_tau_A_s05,method,E_tau_V,E_tau4_V,n,alpha_n,result,"
        "u_tau_s,u_i_sqrt_tau_A_s05,sand_slope_A_s05,u_sand_slope_A_s05,sand_intercept_C,u_sand_intercept_C,"
        "sand_chi2_red,D_m2_s,u_D_m2_s,C_mol_m3,u_C_mol_m3");
}

int analyzeFiles(const QStringList& files, TransitionMethod method, std::FILE* out, std::FILE* err,
                 const std::optional<SandSolution>& solution)
{
    // The status becomes 1 as soon as any file cannot be read, and stays 0 otherwise.
    int status = 0;
    // The header goes out before any file is read, so it appears even when no file can be read.
    const QByteArray header = analyzeCsvHeader().toUtf8() + '\n';
    std::fwrite(header.constData(), 1, std::size_t(header.size()), out);
    const QByteArray methodWord = transitionMethodWord(method).toUtf8();

    // Every file first: the Sand plot is fitted over all of them.
    struct Analysed {
        QString path;
        FileTransitions file;
        SandFileRow sand;
        int sandStep = -1;
    };
    // Only files that were read are kept, so an unreadable file gets its line on err and no row.
    std::vector<Analysed> analysed;
    std::vector<SandPoint> points;
    for (const QString& path : files) {
        Analysed a{path, analyseFileTransitions(path, method), {}, -1};
        if (!a.file.read) {
            std::fprintf(err, "stepvane: %s: %s\n", qPrintable(path), qPrintable(a.file.error));
            status = 1;
            continue;
        }
        for (const QString& note : a.file.notes)
            std::fprintf(err, "stepvane: %s\n", qPrintable(note));
        a.sand = sandRow(path, a.file, method, &a.sandStep);
        // A file adds a point (current, τ, u(τ)) only when sandRow accepted it; sandStep then
        // marks which program step it came from.
        if (a.sand.ok)
            points.push_back({a.sand.current, a.sand.tau, a.sand.tauUncertainty});
        analysed.push_back(std::move(a));
    }
    // One fit over all the points; its column text is built once and repeated on every row that is
    // a point.
    const SandPlotFit fit = sandPlotFit(points);
    const QByteArray sand = sandColumns(fit, solution ? sandDerived(fit, *solution) : SandDerived{});

    for (const Analysed& a : analysed) {
        const QString& path = a.path;
        const FileTransitions& file = a.file;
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
                          field(QStringLiteral("its current program cannot be run: ") + file.programError),
                          {},
                          {}},
                         emptySand());
            std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
            continue;
        }
        // writeProgramRows writes and flushes a program's rows itself, so nothing is left in
        // `lines` here.
        if (file.program) {
            writeProgramRows(out, field(path), *file.program, methodWord, a.sandStep, sand);
            continue;
        }
        const TransitionAnalysis& t = file.analysis;
        // With no transition there is one row, whose outcome text is lower-cased by resultText, so
        // "Too few points" becomes "too few points".
        if (t.transitions.empty())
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
                          resultText(fileOutcomeText(t.outcome)),
                          {},
                          {}},
                         emptySand());
        for (std::size_t i = 0; i < t.transitions.size(); ++i) {
            const Transition& tr = t.transitions[i];
            // E(τ/4), n and αn go only on the first transition's row, and only when the
            // diagnostics are valid.
            const bool first = i == 0 && t.diagnostics.valid;
            // A non-finite τ leaves tau_s empty (number gives nothing) and makes the result say
            // so. The Sand columns go on row 1 only when sandRow accepted the file, since it takes
            // the first transition.
            lines += row({field(path), QByteArray::number(qulonglong(i + 1)), number(tr.current),
                          number(tr.time), number(tr.sandProduct), methodWord, number(tr.potential),
                          first ? number(t.diagnostics.quarterPotential) : QByteArray(),
                          first ? number(t.diagnostics.n) : QByteArray(),
                          first ? number(t.diagnostics.alphaN) : QByteArray(),
                          std::isfinite(tr.time) ? QByteArray("transition")
                                                 : QByteArray("transition: no tau by this method"),
                          number(tr.timeUncertainty), number(tr.sandProductUncertainty)},
                         i == 0 && a.sand.ok ? sand : emptySand());
        }
        std::fwrite(lines.constData(), 1, std::size_t(lines.size()), out);
    }
    // Flushed before returning so that every row reaches the output.
    std::fflush(out);
    return status;
}

// Each option is built from its name and description; the value-taking ones also get a value name,
// and only --method has a default, "steepest".
AnalyzeOptions::AnalyzeOptions()
    : analyze(QStringLiteral("analyze"),
              QStringLiteral("Write the transition times of the files as CSV to standard output (one row "
                             "per transition, or one saying why there is none) and quit; no window opens.")),
      method(QStringLiteral("method"),
             QStringLiteral("How --analyze places the transition time: steepest (the steepest point, "
                            "default), tangents (the foot) or half-height (also: quarter)."),
             QStringLiteral("method"), QStringLiteral("steepest")),
      electrons(QStringLiteral("electrons"),
                QStringLiteral("With --analyze: n, the electrons per molecule, for the diffusion coefficient "
                               "or the concentration from the Sand plot's slope."),
                QStringLiteral("n")),
      area(QStringLiteral("area"), QStringLiteral("With --analyze: the electrode area in cm²."),
           QStringLiteral("cm2")),
      concentration(QStringLiteral("concentration"),
                    QStringLiteral("With --analyze: the concentration in mmol/L; gives the diffusion "
                                   "coefficient."),
                    QStringLiteral("mmol/L")),
      diffusion(
          QStringLiteral("diffusion"),
          QStringLiteral("With --analyze: the diffusion coefficient in cm²/s; gives the concentration."),
          QStringLiteral("cm2/s"))
{}

void AnalyzeOptions::addTo(QCommandLineParser& parser) const
{
    // Adds the six options to the parser in a fixed order.
    for (const QCommandLineOption* option :
         {&analyze, &method, &electrons, &area, &concentration, &diffusion})
        parser.addOption(*option);
}

int AnalyzeOptions::run(const QCommandLineParser& parser) const
{
    // Every refusal prints the problem, a blank line and the help text on standard error, and
    // gives exit status 2.
    const auto refuse = [&parser](const QString& problem) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(problem), qPrintable(parser.helpText()));
        return 2;
    };
    const std::optional<TransitionMethod> chosen = transitionMethodFromWord(parser.value(method));
    if (!chosen)
        return refuse(QStringLiteral("Unknown method '%1': steepest, tangents or half-height.")
                          .arg(parser.value(method)));
    // Checked after the method, so a bad method word is reported even when no files are named.
    if (parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("--analyze needs the files to analyse."));
    const auto given = [&parser](const QCommandLineOption& option) {
        // Only options that were set are passed on, so absent ones reach sandSolutionFromOptions
        // as nothing rather than as empty text.
        return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
    };
    QString solutionError;
    const std::optional<SandSolution> solution = sandSolutionFromOptions(
        given(electrons), given(area), given(concentration), given(diffusion), &solutionError);
    if (!solutionError.isEmpty())
        return refuse(solutionError);
    // *chosen is known to hold a value here, because a missing method returned earlier.
    return analyzeFiles(parser.positionalArguments(), *chosen, stdout, stderr, solution);
}
