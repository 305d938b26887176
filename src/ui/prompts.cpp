/*
 * Carries out the program's questions, messages and file, colour, font, printer and text choices
 * through Qt's standard dialogs, each parented to parent_. Message texts pass through
 * wrappableText first so that long unbroken words such as paths can wrap, and quotedName shortens
 * a name from its front. The question, error, file and execDialog calls check TerminationSignals
 * before showing anything, and the questions check again afterwards, so that a pending signal
 * gives Cancel, an empty answer or Rejected instead of a dialog.
 */
#include "prompts.h"

#include "commands/terminationsignals.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QPrinter>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

// Inserts a zero-width space after each run of `run` unbroken characters, giving the message box a
// place to wrap; "abcdef" with run 3 becomes "abc", U+200B, "def", with nothing added after the
// final "f".
QString wrappableText(const QString& text, int run)
{
    QString out;
    // At most one extra character per run; the max keeps a run of zero or less from dividing by
    // zero.
    out.reserve(text.size() + text.size() / std::max(run, 1));
    int length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        out += c;
        // An existing space or zero-width space already allows a break, so the count starts over
        // there.
        if (c.isSpace() || c == QChar(0x200B)) {
            length = 0;
            continue;
        }
        // A surrogate pair is one character: no break between its halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            out += text.at(++i);
        // No break is added before a space or at the end of the text, where one would be useless.
        if (++length >= run && i + 1 < text.size() && !text.at(i + 1).isSpace()) {
            out += QChar(0x200B);
            length = 0;
        }
    }
    return out;
}

// Keeps the last most - 1 characters behind an ellipsis, so the result is `most` characters long:
// "abcdefgh" with most 5 gives from 4 and the ellipsis followed by "efgh".
QString quotedName(const QString& name, qsizetype most)
{
    if (name.size() <= most)
        return name;
    qsizetype from = name.size() - (most - 1);
    // Starting on the second half of a surrogate pair would split it, so that half is dropped and
    // the result is one character shorter.
    if (name.at(from).isLowSurrogate())
        ++from;
    return QChar(0x2026) + name.mid(from);
}

// Once the program is told to end (SIGTERM, SIGHUP, SIGINT) nobody is
// there to answer: every question is answered Cancel without being shown,
// and a message goes to standard error.
Prompts::Answer QtPrompts::warningYesNoCancel(const QString& title, const QString& text)
{
    if (TerminationSignals::pending())
        return Answer::Cancel;
    const auto button =
        QMessageBox::warning(parent_, title, wrappableText(text),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (TerminationSignals::pending())
        return Answer::Cancel; // closed by the signal, not answered
    switch (button) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Any other button, Cancel included, is taken as Cancel.
    default: return Answer::Cancel;
    }
}

Prompts::Answer QtPrompts::questionYesNo(const QString& title, const QString& text)
{
    if (TerminationSignals::pending())
        return Answer::Cancel;
    const auto button = QMessageBox::question(parent_, title, wrappableText(text),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (TerminationSignals::pending())
        return Answer::Cancel; // closed by the signal, not answered
    // Anything but Yes, including closing the box, counts as No.
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtPrompts::error(const QString& title, const QString& text)
{
    if (TerminationSignals::pending()) {
        // Only the text goes to standard error; the title is dropped.
        std::fprintf(stderr, "stepvane: %s\n", qPrintable(text));
        return;
    }
    QMessageBox::critical(parent_, title, wrappableText(text), QMessageBox::Ok);
}

QString QtPrompts::openFileName(const FileRequest& request)
{
    if (TerminationSignals::pending())
        return {};
    QFileDialog dialog(parent_, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    // A rejected dialog or an empty selection gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QStringList QtPrompts::openFileNames(const FileRequest& request)
{
    if (TerminationSignals::pending())
        return {};
    QFileDialog dialog(parent_, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(request.filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtPrompts::saveFileName(const FileRequest& request)
{
    if (TerminationSignals::pending())
        return {};
    QFileDialog dialog(parent_, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A name typed without a suffix gets the one of the chosen filter.
    if (!request.defaultSuffix.isEmpty()) {
        // The dialog is the connection's context, so the connection ends with this stack-held
        // dialog. The first "*.ext" in the filter wins: "Data (*.csv *.txt)" gives "csv".
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            static const QRegularExpression suffix(QStringLiteral("\\*\\.(\\w+)"));
            const QRegularExpressionMatch m = suffix.match(filter);
            if (m.hasMatch())
                dialog.setDefaultSuffix(m.captured(1));
        });
    }
    // The option is negative, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.selectedFile.isEmpty())
        dialog.selectFile(request.selectedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QColor QtPrompts::chooseColor(const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent_);
    // The dialog returns an invalid colour on Cancel, which leaves the initial colour.
    return chosen.isValid() ? chosen : initial;
}

QFont QtPrompts::chooseFont(const QFont& initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent_);
    return ok ? chosen : initial;
}

bool QtPrompts::printerSetup(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent_);
    // The dialog edits the printer directly; the result only says whether it was accepted.
    return dialog.exec() == QDialog::Accepted;
}

int QtPrompts::execDialog(QDialog& dialog)
{
    // With a signal pending the dialog is not shown and counts as rejected.
    return TerminationSignals::pending() ? int(QDialog::Rejected) : dialog.exec();
}

// The preview is for looking: its own print button is hidden, so that the
// report is printed by the print dialog's Print, with its progress, its PDF
// file and its error messages.
void QtPrompts::printPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent_);
    // The action is found by its label in the current language, using the same translation context
    // the dialog uses.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QToolBar* bar : dialog.findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == printText)
                action->setVisible(false);
    // The dialog asks for its pages through this signal, and every request is passed to paint.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* p) { paint(p); });
    dialog.exec();
}

QString QtPrompts::inputText(const QString& title, const QString& label, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, label, QLineEdit::Normal, initial, &ok);
    // Cancel gives an empty string, just as accepting an empty field does.
    return ok ? text : QString();
}
