// Test doubles for the questions and desktop services of the program:
// answers come from a script in order, and everything asked is recorded.
#pragma once

#include "ui/platformservices.h"
#include "ui/prompts.h"

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString kind; // "warning", "question", "error", "open", "save", "color", "font", "printer", "dialog",
                      // "preview", "input"
        QString title;
        QString text;
        FileRequest file;
    };

    // Answers in the order the questions come; a question without a scripted
    // answer is a test failure (recorded in `unexpected`) answered with
    // Cancel (a Yes/No question with No).
    std::deque<Answer> answers;
    std::deque<QString> fileNames;   // for open/save; "" = cancelled
    std::deque<QStringList> fileLists; // for openFileNames; empty = cancelled
    std::deque<QColor> colors;
    std::deque<QFont> fonts;
    // What an own modal window does while "shown": may click its buttons.
    std::deque<std::function<int(QDialog&)>> dialogs;
    // Typed texts for inputText; "" = cancelled.
    std::deque<QString> inputs;
    // A print preview paints its page into this PDF file when one is named.
    QString previewPdf;

    std::vector<Asked> asked;
    QStringList unexpected;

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

    int count(const QString& kind) const;
    QStringList texts(const QString& kind) const;
};

class FakePlatform : public PlatformServices {
public:
    QStringList helpOpened;
    int beeps = 0;
    void openHelp(const QString& path) override { helpOpened << path; }
    void beep() override { ++beeps; }
};
