// The run journal of the main window: the document's unsaved points are kept
// in a file in the settings folder while a run stores them, so that a crash,
// a killed process or a power cut does not lose the measurement. The journal
// follows the document (data/journalpolicy.h): a run starts it, each tick
// appends to it, Stop brings its header up to date; a save (outside a run),
// a discard or points replaced by New or Open remove it; a clean close with
// saved data leaves none. At the next start a journal left behind is offered
// back.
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
    context_.prompts->error(ErrorTitle,
                            tr("The measurement journal %1 could not be written: %2. The measurement is "
                               "no longer protected against a crash; save it to keep its points.")
                                .arg(journalFilePath(), reason));
}

// The journal file, made once with the program's clock.
RunJournal& TSDIAppForm::journalFile()
{
    if (!journal_) {
        const MonotonicClock* clock = context_.clock;
        journal_ = std::make_unique<RunJournal>(journalFilePath(), [clock] { return clock->milliseconds(); });
    }
    return *journal_;
}

// What happened to the document, and what the journal does about it (the
// document's journal policy decides; read-only it does nothing, since the
// journal in the folder is another program's).
void TSDIAppForm::journal(JournalEvent event)
{
    const JournalAction action = document_.journalEvent(event, runInProgress());
    QString error;
    bool written = true;
    switch (action) {
    case JournalAction::None: return;
    case JournalAction::Start: written = journalFile().start(pemWriteInput(), &error); break;
    case JournalAction::Append:
        written = journalFile().append(document_.points().span().data(), document_.points().size(), &error);
        break;
    case JournalAction::Finish:
        // The planned end stops the run inside the tick, before the tick's
        // own journal step: its last points are written here.
        written = journalFile().append(document_.points().span().data(), document_.points().size(), &error) &&
            journalFile().finish(pemWriteInput(), &error);
        break;
    case JournalAction::Remove:
        if (!journalFile().remove())
            context_.prompts->error(
                ErrorTitle, tr("The measurement journal %1 could not be deleted.").arg(journalFilePath()));
        return;
    case JournalAction::Close: journal_.reset(); return;
    }
    if (!written) {
        document_.journalEvent(JournalEvent::Failed, runInProgress());
        reportJournalError(error);
    }
}

void TSDIAppForm::RecoverJournal()
{
    const QString path = journalFilePath();
    JournalFound found = findJournal(path);
    if (!found.exists)
        return; // the usual start: nothing more to look at
    PemWriteInput now = pemWriteInput();
    now.curve.points = {};
    const QString when = found.written.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QString question;
    switch (journalOffer(found, pemFileBytes(now))) {
    case JournalOffer::Nothing: return;
    case JournalOffer::KeepAside: {
        QString error;
        const QString aside = keepJournalAside(path, &error);
        context_.prompts->error(
            ErrorTitle,
            aside.isEmpty() ? tr("The measurement journal %1 cannot be read (%2), and it could not be moved "
                                 "aside: %3.")
                                  .arg(path, found.reason, error)
                            : tr("The measurement journal %1 cannot be read (%2). It was kept as %3.")
                                  .arg(path, found.reason, aside));
        return;
    }
    case JournalOffer::RemoveQuietly: journal(JournalEvent::Discarded); return;
    case JournalOffer::OfferTexts:
        question = tr("A measurement from %1 ended before its first point, and its settings and "
                      "texts were not saved when the program ended. Recover them?")
                       .arg(when);
        break;
    case JournalOffer::OfferPoints:
        question = tr("A measurement from %1 with %2 points was not saved when the program ended. "
                      "Recover it?")
                       .arg(when, numtext::intText(found.file.dataLineCount));
        break;
    }
    if (context_.prompts->questionYesNo(QStringLiteral("Stepvane"), question) != Prompts::Answer::Yes) {
        journal(JournalEvent::Discarded);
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
        context_.prompts->error(ErrorTitle,
                                tr("The measurement journal %1 is too large for the memory "
                                   "left. It was kept as %2.")
                                    .arg(path, aside.isEmpty() ? path : aside));
        return;
    }
    applyPemFile(found.file, std::move(points));
    document_.setSaved(false);
    journal(JournalEvent::Recovered);
    setWindowTitle(QStringLiteral("Stepvane"));
}
