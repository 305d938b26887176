// The hardware setup dialog: the timer and galvanostat configurations, and
// whether the chosen modules answer, probed every 200 ms while it is shown.
//
// Its two lists are the configuration itself: the instrument operations read
// their rows every time they run, so a change is in force at once while the
// dialog probes; "&Cancel" puts back the rows it opened with (the main
// window does that), "&OK" keeps them. The dialog never reads or writes the settings file; the
// main window copies HardwareSettings in at its first activation and out at
// close.
#pragma once

#include "instrument/instrument.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
struct HardwareSettings;

// The hardware setup dialog's controls (each objectName is the original name).
struct HardwareSetupDialogControls {
    QGroupBox* timerGroup = nullptr;       // "Timer"
    QComboBox* timerBox = nullptr;         // timer configuration
    QLabel* timerStatus = nullptr;         // timer status
    QGroupBox* galvanostatGroup = nullptr; // "Galvanostat"
    QComboBox* galvanostatBox = nullptr;   // galvanostat configuration
    QLabel* galvanostatStatus = nullptr;   // galvanostat status
    QPushButton* okButton = nullptr;       // "&OK"
    QPushButton* cancelButton = nullptr;   // "&Cancel"
    QTimer* probeTimer = nullptr;          // probing, 200 ms, only while shown
};

class HardwareSetupDialog : public QDialog,
                            public HardwareSelectionSource,
                            private HardwareSetupDialogControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = HardwareSetupDialogControls;
    friend struct ControlsAccess;

public:
    // `port`: the backend of the main window's port-access driver; the
    // dialog keeps no driver of its own.
    explicit HardwareSetupDialog(PortIo& port, QWidget* parent = nullptr);

    void startProbing();
    void stopProbing();
    void probeTick();

    // The selected rows (-1: none), read live by the instrument operations.
    int timerSelection() const override;
    int galvanostatSelection() const override;

    void applySettings(const HardwareSettings& settings);
    HardwareSettings settings() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PortIo& port_;
};
