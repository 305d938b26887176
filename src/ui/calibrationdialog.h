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

// The calibration dialog's controls (each objectName is the original name).
struct CalibrationDialogControls {
    QGroupBox* potentialGroup = nullptr;      // "Potential calibration"
    QLabel* potentialRangeLabel = nullptr;    // "Range"
    QLabel* potentialZeroLabel = nullptr;     // "Zero"
    QLabel* potentialFactorLabel = nullptr;   // "Factor"
    QComboBox* potentialRangeBox = nullptr;   // potential range
    QLineEdit* potentialZeroEdit = nullptr;   // Zero of the potential range (codes)
    QLineEdit* potentialFactorEdit = nullptr; // Factor of the potential range
    QLabel* readPotentialLabel = nullptr;     // "Read potential"
    QLabel* potentialReadout = nullptr;       // the read-out, "… mV"
    QGroupBox* currentGroup = nullptr;        // "Current calibration"
    QLabel* currentRangeLabel = nullptr;      // "Range"
    QLabel* currentZeroLabel = nullptr;       // "Zero"
    QLabel* currentFactorLabel = nullptr;     // "Factor"
    QComboBox* currentRangeBox = nullptr;     // current range
    QLineEdit* currentZeroEdit = nullptr;     // Zero of the current range (codes)
    QLineEdit* currentFactorEdit = nullptr;   // Factor of the current range
    QLabel* outputCurrentLabel = nullptr;     // "Output current"
    QLineEdit* outputCurrentEdit = nullptr;   // test current: mA, uA or nA by range
    QLabel* OutputCurrentUnit = nullptr;      // the unit of outputCurrentEdit on the chosen current range
    QGroupBox* zeroHintGroup = nullptr;       // "Zero"
    QLabel* zeroHint = nullptr;               // its usual span
    QGroupBox* factorHintGroup = nullptr;     // "Factor"
    QLabel* factorHint = nullptr;             // its usual span
    QPushButton* exitButton = nullptr;        // "&Exit"
    QPushButton* saveButton = nullptr;        // "&Save"
    QPushButton* helpButton = nullptr;        // "&Help"
    QTimer* readoutTimer = nullptr;           // read-out, 200 ms
    QLabel* saveStatusLabel = nullptr;        // "Calibration stored in …" after a save
};

class CalibrationDialog : public QDialog, public CalibrationSource, private CalibrationDialogControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = CalibrationDialogControls;
    friend struct ControlsAccess;

public:
    explicit CalibrationDialog(const CalibrationContext& context, QWidget* parent = nullptr);

    // The calibration as typed: Zero in converter codes, Factor a multiplier
    // of the nominal step. Current index 7 has no range; it is carried through.
    std::array<QString, 4> PotentialZeroTexts, PotentialFactorTexts;
    std::array<QString, 8> CurrentZeroTexts, CurrentFactorTexts;

    void startReadout();
    void stopReadout();
    void potentialRangeChanged();
    void currentRangeChanged();
    void potentialZeroEdited();
    void potentialFactorEdited();
    void currentZeroEdited();
    void currentFactorEdited();
    void saveCalibration();
    void showHelp();
    void readoutTick();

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
