// Builds the whole program: every window once, in its fixed order, each
// handed what it needs. Nothing here reaches for a global path, a real port
// or a real dialog on its own: all three come in through ApplicationSetup.
#pragma once

#include <QString>
#include <memory>

class Prompts;
class PlatformServices;
class PortIo;
class TSDIAppForm;
class TAboutBox;
class TLoadwnd;
class StoredHardwareSelection;
class StoredCalibration;
struct MonotonicClock;
struct PageSetupHolder;

struct ApplicationSetup {
    QString programFolder; // settings and help files live here
    PortIo* port = nullptr; // the port backend: a device, /dev/port or the simulated instrument
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
    // Real time: the card timer's time and the bound of an acquisition tick; a
    // steady clock when none.
    const MonotonicClock* clock = nullptr;
};

class StepvaneApplication {
public:
    explicit StepvaneApplication(const ApplicationSetup& setup);
    ~StepvaneApplication();

    TSDIAppForm& mainWindow() { return *main_; }
    TAboutBox& aboutBox() { return *about_; }
    TLoadwnd& loadWindow() { return *load_; }
    StoredHardwareSelection& hardwareSelection() { return *selection_; }
    StoredCalibration& calibration() { return *calibration_; }

private:
    ApplicationSetup setup_;
    std::unique_ptr<StoredHardwareSelection> selection_;
    std::unique_ptr<StoredCalibration> calibration_;
    std::unique_ptr<MonotonicClock> clock_;
    std::unique_ptr<PageSetupHolder> pageSetup_;
    std::unique_ptr<TSDIAppForm> main_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<TLoadwnd> load_;
};

// Folder with its final separator, the form the settings and help paths are built from.
QString folderWithSeparator(const QString& folder);
