// What the main window is given by the application assembly, which is the
// only place that builds these: every member is required.
#pragma once

#include <QString>

struct MonotonicClock;
class PlatformServices;
class PortIo;
class Prompts;
class ReportPrinter;

struct MainWindowContext {
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
    QString settingsFolder; // folder of the settings file, with its final separator
    PortIo* port = nullptr; // the port backend behind the port-access driver
    const MonotonicClock* clock = nullptr;
    // The printer the report goes to; it keeps the page orientation.
    ReportPrinter* printer = nullptr;
    // Another program holds the settings folder: no settings are written and
    // no run journal is kept.
    bool readOnly = false;
    // Tests: the acquisition ticks only when stepped (RunEngine::setPaced).
    bool pacedAcquisition = false;
};
