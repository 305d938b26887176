// Base of every test that drives the assembled program's windows: a fresh
// program for each test function. Its end checks that no question came
// without a scripted answer (ProgramFixture's prompt guard).
#pragma once

#include "programfixture.h"

#include <QObject>
#include <QTest>
#include <memory>

class WindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<ProgramFixture> fx;
    MainWindow& w() { return fx->main(); }
    // The window's controls.
    MainWindowWidgets& ui() { return controls(fx->main()); }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }
};
