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

// The text view's controls (each objectName is the original name).
struct DataTextDialogControls {
    QGroupBox* sourceGroup = nullptr;
    QRadioButton* dataChoice = nullptr;    // "Data"
    QRadioButton* iniChoice = nullptr;     // "Ini file"
    QPushButton* copyButton = nullptr;     // copy to the clipboard
    QPlainTextEdit* textArea = nullptr;    // the editable text area
    LargeTextView* longTextView = nullptr; // the text area for a text too long to edit
    QLabel* TooLongNotice = nullptr;
    QPushButton* closeButton = nullptr; // "&Close"
};

class DataTextDialog : public QDialog, private DataTextDialogControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = DataTextDialogControls;
    friend struct ControlsAccess;

public:
    static constexpr qsizetype MaxEditableLength = 5000000;

    DataTextDialog(Prompts& prompts, QString settingsFilePath, QWidget* parent = nullptr);

    // The data text of the current showing (UTF-8), with the user's edits
    // once the settings file has been shown.
    QByteArray DataText;

    // A new data text: kept as DataText and put into the text area.
    void setDataText(QByteArray text);
    void showData();
    void sourceChosen();
    void copyToClipboard();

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
