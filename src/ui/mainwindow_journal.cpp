// The run journal at the start: a journal left behind by a program that
// ended without saving or discarding its points is offered back (the run
// engine decides what is offered and keeps the journal; the window asks).
#include "prompts.h"
#include "mainwindow.h"

void MainWindow::recoverJournal()
{
    PemWriteInput now = pemWriteInput();
    now.curve.points = {};
    RecoveryOffer offer = engine_.recoveryOffer(pemFileBytes(now));
    if (offer.kind == RecoveryOffer::Kind::Notice)
        reportJournal(offer.text);
    if (offer.kind != RecoveryOffer::Kind::Question)
        return;
    const Prompts::Answer answer = context_.prompts->questionYesNo(QStringLiteral("Stepvane"), offer.text);
    if (answer == Prompts::Answer::Cancel)
        return; // the program is ending (a signal): the journal stays for the next start
    if (answer != Prompts::Answer::Yes) {
        reportJournal(engine_.recoveryDeclined());
        return;
    }
    // As Open would load it, but as unsaved data: the journal stays until
    // the points are saved or discarded. (Points that do not fit into
    // memory made the journal unreadable: it is kept aside, and no later
    // run replaces it.)
    applyPemFile(offer.found.file, true);
    setWindowTitle(QStringLiteral("Stepvane"));
}
