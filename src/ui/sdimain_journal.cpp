// The run journal of the main window: the document's unsaved points are kept
// in a file in the settings folder while a run stores them, so that a crash,
// a killed process or a power cut does not lose the measurement. The journal
// follows the document: a run starts it, each tick appends to it, Stop
// brings its header up to date; a save (outside a run), a discard or points
// replaced by New or Open remove it; a clean close with saved data leaves
// none. At the next start a journal left behind is offered back.
#include "core/numbertext.h"
#include "data/runjournal.h"
#include "prompts.h"
#include "sdimain.h"

#include <QFileInfo>
#include <QTimer>

#include <new>

namespace {

const QString ErrorTitle = QStringLiteral("Error");
const QString JournalFileName = QStringLiteral("stepvane-journal.pem");

} // namespace

// The journal lives beside the settings file.
QString TSDIAppForm::journalFilePath() const
{
    return QFileInfo(settingsFilePath()).absolutePath() + QLatin1Char('/') + JournalFileName;
}

void TSDIAppForm::reportJournalError(const QString& reason)
{
    context_.prompts->error(
        ErrorTitle, tr("The measurement journal %1 could not be written: %2. The measurement is "
                       "no longer protected against a crash; save it to keep its points.")
                        .arg(journalFilePath(), reason));
}

// Read-only (another program holds the settings folder) the journal there is
// the other program's: this one neither writes nor deletes it.
void TSDIAppForm::journalRunStarted()
{
    if (context_.readOnly)
        return;
    if (!journal_) {
        const MonotonicClock* clock = context_.clock;
        journal_ = std::make_unique<RunJournal>(journalFilePath(),
                                                [clock] { return clock->milliseconds(); });
    }
    QString error;
    if (!journal_->start(pemWriteInput(), &error))
        reportJournalError(error);
}

void TSDIAppForm::journalTick()
{
    if (!journal_ || !journal_->isOpen())
        return;
    QString error;
    if (!journal_->append(Measurement.Points.data(), Measurement.PointCount, &error))
        reportJournalError(error);
}

void TSDIAppForm::journalRunStopped()
{
    if (!journal_ || !journal_->isOpen())
        return;
    QString error;
    // The planned end stops the run inside the tick, before the tick's own
    // journal step: its last points are written here.
    const bool written = journal_->append(Measurement.Points.data(), Measurement.PointCount, &error) &&
                         journal_->finish(pemWriteInput(), &error);
    if (!written)
        reportJournalError(error);
}

// A save during a run covers the points so far only: the journal goes on.
void TSDIAppForm::journalSaved()
{
    if (!runInProgress())
        journalDiscarded();
}

// New empties the store (a run goes on from index 0) and Open replaces it.
void TSDIAppForm::journalPointsReplaced()
{
    if (runInProgress())
        journalRunStarted();
    else
        journalDiscarded();
}

void TSDIAppForm::journalDiscarded()
{
    if (context_.readOnly)
        return;
    if (!journal_)
        journal_ = std::make_unique<RunJournal>(journalFilePath());
    if (!journal_->remove())
        context_.prompts->error(ErrorTitle,
                                tr("The measurement journal %1 could not be deleted.").arg(journalFilePath()));
}

// Closing with saved data leaves no journal; unsaved points (the window
// closed without the prompt) stay in it and are offered at the next start.
void TSDIAppForm::journalClosing()
{
    if (DataSaved)
        journalDiscarded();
    journal_.reset();
}

void TSDIAppForm::RecoverJournal()
{
    const QString path = journalFilePath();
    JournalFound found = findJournal(path);
    if (!found.exists)
        return;
    if (!found.readable) {
        QString error;
        const QString aside = keepJournalAside(path, &error);
        context_.prompts->error(
            ErrorTitle,
            aside.isEmpty()
                ? tr("The measurement journal %1 cannot be read (%2), and it could not be moved "
                     "aside: %3.").arg(path, found.reason, error)
                : tr("The measurement journal %1 cannot be read (%2). It was kept as %3.")
                      .arg(path, found.reason, aside));
        return;
    }
    // A run that ended before its first point left nothing to recover when
    // its header is what the program holds now anyway (nothing was typed
    // for it): the journal goes without a question.
    const QString when = found.written.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QString question;
    if (found.file.dataLineCount == 0) {
        PemWriteInput now = pemWriteInput();
        now.points = nullptr;
        now.pointCount = 0;
        if (found.file.bytes == pemFileBytes(now)) {
            journalDiscarded();
            return;
        }
        question = tr("A measurement from %1 ended before its first point, and its settings and "
                      "texts were not saved when the program ended. Recover them?")
                       .arg(when);
    } else {
        question = tr("A measurement from %1 with %2 points was not saved when the program ended. "
                      "Recover it?")
                       .arg(when, numtext::intText(found.file.dataLineCount));
    }
    if (context_.prompts->questionYesNo(QStringLiteral("Stepvane"), question) != Prompts::Answer::Yes) {
        journalDiscarded();
        return;
    }
    // As Open would load it, but as unsaved data: the journal stays until
    // the points are saved or discarded. Points that do not fit into memory
    // are kept aside like an unreadable journal, so no later run replaces them.
    std::vector<TDataPoint> points;
    try {
        points.reserve(std::size_t(found.file.dataLineCount));
    } catch (const std::bad_alloc&) {
        QString error;
        const QString aside = keepJournalAside(path, &error);
        context_.prompts->error(ErrorTitle, tr("The measurement journal %1 is too large for the memory "
                                               "left. It was kept as %2.")
                                                .arg(path, aside.isEmpty() ? path : aside));
        return;
    }
    applyPemFile(found.file, std::move(points));
    DataSaved = false;
    setWindowTitle(QStringLiteral("Stepvane"));
}
