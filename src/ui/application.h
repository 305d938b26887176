// Builds the whole program: every window once, in its fixed order, each
// handed what it needs. Nothing here reaches for a global path, a real port
// or a real dialog on its own: all three come in through ApplicationSetup.
#pragma once

#include "filehandover.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Prompts;
class PlatformServices;
class PortIo;
class MainWindow;
class AboutBox;
class LoadWindow;
class HardwareSetupDialog;
class CalibrationDialog;
class DataTextDialog;
class GraphColorsDialog;
struct MonotonicClock;
class ReportPrinter;
class ReportChoosers;
class ReportDialog;
class PrintingWindow;
class SettingsFolderLock;
class FileHandOverServer;

struct ApplicationSetup {
    QString settingsFolder; // stepvane.ini and whatever else the program stores (settingsfolder.h)
    PortIo* port = nullptr; // the port backend: a device, /dev/port or the simulated instrument
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
    // Real time: the card timer's time and the bound of an acquisition tick; a
    // steady clock when none.
    const MonotonicClock* clock = nullptr;
    ReportPrinter* printer = nullptr; // the report's printer; the system's default queue when none
    // Measurement files named on the command line, opened in turn as Open
    // would once the windows exist (after the run journal's question).
    QStringList filesToOpen;
    // The port is the simulated instrument: a start while its calibration
    // is still the default says that it reads off, and how to calibrate it.
    bool simulatedInstrument = false;
    // Called once the windows exist and their settings are read, before the
    // run journal's question and the files named: the program shows its main
    // window here, so that those messages stand in front of it.
    std::function<void(MainWindow&)> mainWindowReady;
    // Tests: each tick of a run's acquisition waits until the test steps it
    // (RunEngine::stepAcquisition), so a run is followed tick by tick.
    bool pacedAcquisition = false;
};

// Only one program at a time works on a settings folder. A second one
// started on it with file names hands them to the running one and quits
// (filehandover.h); without files, or when the running one does not take
// them, it asks whether to open read-only (no settings written, no run
// journal kept) or to quit; quitting builds no window (quitAtStart()). A
// lock whose holder cannot be checked is explained, and may be taken over.
class StepvaneApplication {
public:
    explicit StepvaneApplication(const ApplicationSetup& setup);
    ~StepvaneApplication();

    // The user chose to quit because another program holds the folder, or
    // the files to open went to that program.
    bool quitAtStart() const { return !main_; }
    // The files to open went to the program that holds the folder.
    bool handedOver() const { return handedOver_; }
    // What the program that holds the folder answered for each file handed over.
    const HandOverResult& handOverResult() const { return handOverResult_; }
    // Started without its port, the user took the offer of the simulated
    // instrument: the main window has closed, and the program is to start
    // again on the simulated instrument.
    bool simulatorChosen() const { return simulatorChosen_; }
    // Another program holds the folder and this one writes nothing there.
    bool readOnly() const { return readOnly_; }

    MainWindow& mainWindow() { return *main_; }
    AboutBox& aboutBox() { return *about_; }
    LoadWindow& loadWindow() { return *load_; }
    ReportDialog& printReport() { return *printRep_; }
    PrintingWindow& printBox() { return *printBox_; }
    ReportPrinter& printer() { return *setup_.printer; }
    HardwareSetupDialog& hardwareSetup() { return *detSet_; }
    CalibrationDialog& calibration() { return *calibration_; }
    DataTextDialog& viewData() { return *viewData_; }
    GraphColorsDialog& graphColors() { return *graphColors_; }

private:
    bool mayUseFolder();
    bool askAboutUnverifiedLock();
    void listenForFiles();

    ApplicationSetup setup_;
    std::unique_ptr<SettingsFolderLock> lock_;
    bool readOnly_ = false;
    bool handedOver_ = false;
    HandOverResult handOverResult_;
    bool simulatorChosen_ = false;
    std::unique_ptr<FileHandOverServer> handOver_;
    std::unique_ptr<MonotonicClock> clock_;
    std::unique_ptr<ReportPrinter> printer_;
    std::unique_ptr<ReportChoosers> choosers_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<AboutBox> about_;
    std::unique_ptr<HardwareSetupDialog> detSet_;
    std::unique_ptr<CalibrationDialog> calibration_;
    std::unique_ptr<LoadWindow> load_;
    std::unique_ptr<ReportDialog> printRep_;
    std::unique_ptr<PrintingWindow> printBox_;
    std::unique_ptr<DataTextDialog> viewData_;
    std::unique_ptr<GraphColorsDialog> graphColors_;
};

// Folder with its final separator, the form the settings and help paths are built from.
QString folderWithSeparator(const QString& folder);
