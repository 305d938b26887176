// The text view "View text": the measured points as a table of text (or the
// settings file as stored on disk), to read, edit and copy to the clipboard.
// Created once, shown modally by the main window's "View data text".
//
// The editable area holds at most MaxEditableLength characters. A longer text
// (some 200,000 points and more) is shown whole in a read-only view that
// draws only the lines in sight; a notice says so, and the copy button still
// copies every line.
#pragma once

#include <QByteArray>
#include <QDialog>

class LargeTextView;
class Prompts;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TViewdata : public QDialog {
    Q_OBJECT
public:
    static constexpr qsizetype MaxEditableLength = 5000000;

    TViewdata(Prompts& prompts, QString settingsFilePath, QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioGroup1Data = nullptr; // "Data"
    QRadioButton* RadioGroup1Ini = nullptr;  // "Ini file"
    QPushButton* BitBtn1 = nullptr;          // copy to the clipboard
    QPlainTextEdit* Memo1 = nullptr;         // the editable text area
    LargeTextView* Memo1ReadOnly = nullptr;  // the text area for a text too long to edit
    QLabel* TooLongNotice = nullptr;
    QPushButton* Button1 = nullptr; // "&Close"

    // The data text of the current showing (UTF-8), with the user's edits
    // once the settings file has been shown.
    QByteArray DataText;

    // A new data text: kept as DataText and put into the text area.
    void setDataText(QByteArray text);
    void FormShow();
    void RadioGroup1Click();
    void BitBtn1Click();

    // The whole text of the text area as shown, with any edits (UTF-8).
    QByteArray areaText() const;
    bool areaEditable() const { return editable_; }

private:
    void showText(const QByteArray& text);
    void limitLength(int position, int added);

    Prompts& prompts_;
    QString settingsFilePath_;
    QButtonGroup* choice_ = nullptr;
    bool editable_ = true;
    bool limiting_ = false;
};
