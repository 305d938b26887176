// The calibration dialog of the Mobrix2 galvanostat configuration: a Zero and
// a Factor for each potential range and each current range, adjusted against
// a live test current and a potential read-out five times a second.
//
// Its four text arrays are the program's calibration: the instrument
// operations read them every time they put a current out or start a run, so
// an edit is in force at once, saved or not. Only "&Save" stores them.
//
// The read-out runs from the dialog's showing to its closing; its closing
// switches the galvanostat off. A text that is not a number is shown in red,
// its tooltip naming the value in use, and Save stores nothing while one of
// any range is left. It always drives the Mobrix2 bus with the
// direct bus cycles, whatever configuration the hardware setup chose.
#pragma once

#include "instrument/instrument.h"

#include <QDialog>
#include <array>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class Prompts;
class PlatformServices;
struct CalibrationSettings;

struct CalibrationContext {
    PortIo* port = nullptr;               // the same backend as the port-access driver
    Prompts* prompts = nullptr;           // a failed save is reported here
    PlatformServices* platform = nullptr; // the help viewer
    QString settingsFile;                 // the settings file in use (the main window's settingsFilePath())
    bool readOnly = false;                // another program holds the settings folder: Save stores nothing
};

class TCalibration : public QDialog, public CalibrationSource {
    Q_OBJECT
public:
    explicit TCalibration(const CalibrationContext& context, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;      // "Potential calibration"
    QLabel* Label1 = nullptr;            // "Range"
    QLabel* Label2 = nullptr;            // "Zero"
    QLabel* Label3 = nullptr;            // "Factor"
    QComboBox* ComboBox1 = nullptr;      // potential range
    QLineEdit* Edit1 = nullptr;          // Zero of the potential range (codes)
    QLineEdit* Edit2 = nullptr;          // Factor of the potential range
    QLabel* Label7 = nullptr;            // "Read potential"
    QLabel* Panel1 = nullptr;            // the read-out, "… mV"
    QGroupBox* GroupBox2 = nullptr;      // "Current calibration"
    QLabel* Label4 = nullptr;            // "Range"
    QLabel* Label5 = nullptr;            // "Zero"
    QLabel* Label6 = nullptr;            // "Factor"
    QComboBox* ComboBox2 = nullptr;      // current range
    QLineEdit* Edit3 = nullptr;          // Zero of the current range (codes)
    QLineEdit* Edit4 = nullptr;          // Factor of the current range
    QLabel* Label8 = nullptr;            // "Output current"
    QLineEdit* Edit5 = nullptr;          // test current: mA, uA or nA by range
    QLabel* OutputCurrentUnit = nullptr; // the unit of Edit5 on the chosen current range
    QGroupBox* GroupBox3 = nullptr;      // "Zero"
    QLabel* Label9 = nullptr;            // its usual span
    QGroupBox* GroupBox4 = nullptr;      // "Factor"
    QLabel* Label10 = nullptr;           // its usual span
    QPushButton* Button1 = nullptr;      // "&Exit"
    QPushButton* Button2 = nullptr;      // "&Save"
    QPushButton* Button3 = nullptr;      // "&Help"
    QTimer* Timer1 = nullptr;            // read-out, 200 ms
    QLabel* SaveStatus = nullptr;        // "Calibration stored in …" after a save

    // The calibration as typed: Zero in converter codes, Factor a multiplier
    // of the nominal step. Current index 7 has no range; it is carried through.
    std::array<QString, 4> PotentialZeroTexts, PotentialFactorTexts;
    std::array<QString, 8> CurrentZeroTexts, CurrentFactorTexts;

    void FormActivate();
    void FormDeactivate();
    void ComboBox1Change();
    void ComboBox2Change();
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    void Button2Click();
    void Button3Click();
    void Timer1Timer();

    // CalibrationSource: the texts above, "0"/"1" outside their tables.
    QString potentialZero(int range) const override;
    QString potentialFactor(int range) const override;
    QString currentZero(int range) const override;
    QString currentFactor(int range) const override;

    void applySettings(const CalibrationSettings& settings);
    CalibrationSettings settings() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    CalibrationContext context_;
};
