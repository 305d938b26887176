/*
 * Answers the program's questions and dialogs from the test's queues, in order, and records every
 * request in `asked` before answering. Each method takes the front of its own deque and pops it.
 * When a warning, question, file or input deque is empty, a line goes into `unexpected` and the
 * answer is a cancel. When colors, fonts or own dialogs run out, the initial value or a rejection
 * is returned without being flagged. count and texts read `asked` back by kind.
 */
#include "scriptedprompts.h"

#include <QPrinter>

Prompts::Answer ScriptedPrompts::warningYesNoCancel(const QString& title, const QString& text)
{
    asked.push_back({QStringLiteral("warning"), title, text, {}});
    if (answers.empty()) {
        unexpected << text;
        // With no scripted answer the warning is answered Cancel, and its text goes into
        // unexpected so that the fixture's guard fails the test.
        return Answer::Cancel;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

Prompts::Answer ScriptedPrompts::questionYesNo(const QString& title, const QString& text)
{
    asked.push_back({QStringLiteral("question"), title, text, {}});
    if (answers.empty()) {
        unexpected << text;
        // An unscripted Yes/No question is answered No and recorded as unexpected.
        return Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedPrompts::error(const QString& title, const QString& text)
{
    // Errors take no answer, so they are only recorded and never count as unexpected.
    asked.push_back({QStringLiteral("error"), title, text, {}});
}

QString ScriptedPrompts::openFileName(const FileRequest& request)
{
    asked.push_back({QStringLiteral("open"), request.caption, {}, request});
    // Open and save dialogs share the fileNames queue, so a test scripts names in the order the
    // dialogs come.
    if (fileNames.empty()) {
        unexpected << QStringLiteral("open dialog");
        return {};
    }
    const QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QStringList ScriptedPrompts::openFileNames(const FileRequest& request)
{
    asked.push_back({QStringLiteral("open files"), request.caption, {}, request});
    if (fileLists.empty()) {
        unexpected << QStringLiteral("open files dialog");
        return {};
    }
    const QStringList names = fileLists.front();
    fileLists.pop_front();
    return names;
}

QString ScriptedPrompts::saveFileName(const FileRequest& request)
{
    asked.push_back({QStringLiteral("save"), request.caption, {}, request});
    if (fileNames.empty()) {
        unexpected << QStringLiteral("save dialog");
        return {};
    }
    const QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QColor ScriptedPrompts::chooseColor(const QColor& initial)
{
    asked.push_back({QStringLiteral("color"), {}, initial.name(), {}});
    // An empty queue keeps the initial color and does not mark it as unexpected.
    if (colors.empty())
        return initial;
    const QColor c = colors.front();
    colors.pop_front();
    return c;
}

QFont ScriptedPrompts::chooseFont(const QFont& initial)
{
    asked.push_back({QStringLiteral("font"), {}, initial.toString(), {}});
    if (fonts.empty())
        return initial;
    const QFont f = fonts.front();
    fonts.pop_front();
    return f;
}

bool ScriptedPrompts::printerSetup(QPrinter&)
{
    asked.push_back({QStringLiteral("printer"), {}, {}, {}});
    // Printer setup is recorded and always reported as cancelled.
    return false;
}

int ScriptedPrompts::execDialog(QDialog& dialog)
{
    asked.push_back({QStringLiteral("dialog"), dialog.windowTitle(), dialog.objectName(), {}});
    // An own dialog with no script is rejected and not flagged as unexpected.
    if (dialogs.empty())
        return QDialog::Rejected;
    auto script = dialogs.front();
    dialogs.pop_front();
    // The script may click the dialog's buttons, and its return value stands for what exec would
    // have returned.
    return script(dialog);
}

void ScriptedPrompts::printPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint)
{
    asked.push_back({QStringLiteral("preview"), {}, {}, {}});
    // Without previewPdf the preview paints nothing; with one, the paint callback draws into that
    // PDF file.
    if (previewPdf.isEmpty())
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(previewPdf);
    paint(&printer);
}

QString ScriptedPrompts::inputText(const QString& title, const QString& label, const QString& initial)
{
    // The label and the initial text are recorded together, joined by '|', so texts("input") gives
    // both.
    asked.push_back({QStringLiteral("input"), title, label + QLatin1Char('|') + initial, {}});
    if (inputs.empty()) {
        unexpected << label;
        return {};
    }
    const QString text = inputs.front();
    inputs.pop_front();
    return text;
}

int ScriptedPrompts::count(const QString& kind) const
{
    int n = 0;
    for (const Asked& a : asked)
        n += a.kind == kind;
    return n;
}

QStringList ScriptedPrompts::texts(const QString& kind) const
{
    QStringList out;
    for (const Asked& a : asked)
        if (a.kind == kind)
            out << a.text;
    return out;
}
