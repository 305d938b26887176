// Every modal question the program asks goes through this interface: the
// program's own implementation shows Qt dialogs, tests answer from a script.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QDialog;
class QPrinter;

class Prompts {
public:
    enum class Answer { Ok, Yes, No, Cancel };

    struct FileRequest {
        QString caption;
        QString directory;     // start folder; empty: the platform's default
        QString selectedFile;  // name offered (save dialog)
        QStringList filters;   // e.g. "Data Files (*.pem)", "All Files (*.*)"
        QString defaultSuffix; // without the dot; save dialog only
        bool confirmOverwrite = true;
    };

    virtual ~Prompts() = default;

    // Warning box with Yes, No and Cancel; closing it counts as Cancel.
    virtual Answer warningYesNoCancel(const QString& title, const QString& text) = 0;
    // Question box with Yes and No; closing it counts as No.
    virtual Answer questionYesNo(const QString& title, const QString& text) = 0;
    // Error box with a single OK button.
    virtual void error(const QString& title, const QString& text) = 0;
    // Path chosen, or an empty text when cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    // Several existing files chosen at once; none when cancelled.
    virtual QStringList openFileNames(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    // The chosen colour; `initial` when cancelled.
    virtual QColor chooseColor(const QColor& initial) = 0;
    // The chosen font; `initial` when cancelled.
    virtual QFont chooseFont(const QFont& initial) = 0;
    // The platform's printer setup; true when confirmed.
    virtual bool printerSetup(QPrinter& printer) = 0;
    // Shows one of the program's own windows modally and returns its result.
    virtual int execDialog(QDialog& dialog) = 0;
    // Qt's print preview of what `paint` draws on `printer`, until closed.
    virtual void printPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) = 0;
    // A line of text typed by the user, `initial` offered; empty when cancelled.
    virtual QString inputText(const QString& title, const QString& label, const QString& initial) = 0;
};

// A message box breaks its lines between words only: a text with a long
// run of characters without a blank (a path, a line of junk) would run past
// the box's edge. `text` with a break opportunity (U+200B, which shows as
// nothing) after every `run` characters of such a run. The real boxes show
// their texts so.
QString wrappableText(const QString& text, int run = 40);

// A name from outside as a message quotes it: whole up to `most`
// characters, else "…" and its last `most` - 1 characters (a name's end
// says most: the file and its folder).
QString quotedName(const QString& name, qsizetype most = 200);

// Shows real Qt dialogs, parented to `parent` once it is set.
class QtPrompts : public Prompts {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer warningYesNoCancel(const QString& title, const QString& text) override;
    Answer questionYesNo(const QString& title, const QString& text) override;
    void error(const QString& title, const QString& text) override;
    QString openFileName(const FileRequest& request) override;
    QStringList openFileNames(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QColor chooseColor(const QColor& initial) override;
    QFont chooseFont(const QFont& initial) override;
    bool printerSetup(QPrinter& printer) override;
    int execDialog(QDialog& dialog) override;
    void printPreview(QPrinter& printer, const std::function<void(QPrinter*)>& paint) override;
    QString inputText(const QString& title, const QString& label, const QString& initial) override;

private:
    QWidget* parent_ = nullptr;
};
