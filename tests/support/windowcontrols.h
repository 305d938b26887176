// The main window keeps its controls private; a test reaches them here, to
// type, click and read as a user would.
#pragma once

#include "ui/sdimain.h"

struct MainWindowControls {
    static MainWindowWidgets& of(MainWindow& window) { return window; }
    static const MainWindowWidgets& of(const MainWindow& window) { return window; }
};

inline MainWindowWidgets& controls(MainWindow& window) { return MainWindowControls::of(window); }
inline const MainWindowWidgets& controls(const MainWindow& window) { return MainWindowControls::of(window); }
