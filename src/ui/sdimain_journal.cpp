// The run journal at the start: a journal left behind by a program that
// ended without saving or discarding its points is offered back (the run
// engine decides what is offered and keeps the journal; the window asks).
#include "prompts.h"
#include "sdimain.h"

#include <new>

void TSDIAppForm::RecoverJournal()
{
    PemWriteInput now = pemWriteInput();
    now.curve.points = {};
    RecoveryOffer offer = engine_.recoveryOffer(pemFileBytes(now));
    if (offer.kind == RecoveryOffer::Kind::Notice)
        reportJournal(offer.text);
    if (offer.kind != RecoveryOffer::Kind::Question)
        return;
    if (context_.prompts->questionYesNo(QStringLiteral("Stepvane"), offer.text) != Prompts::Answer::Yes) {
        reportJournal(engine_.recoveryDeclined());
        return;
    }
    // As Open would load it, but as unsaved data: the journal stays until
    // the points are saved or discarded. Points that do not fit into memory
    // are kept aside like an unreadable journal, so no later run replaces them.
    std::vector<TDataPoint> points;
    try {
        points.reserve(std::size_t(offer.found.file.dataLineCount));
    } catch (const std::bad_alloc&) {
        reportJournal(engine_.keepAsideTooLarge());
        return;
    }
    applyPemFile(offer.found.file, std::move(points), true);
    setWindowTitle(QStringLiteral("Stepvane"));
}
