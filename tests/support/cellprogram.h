// The whole program over the simulated instrument, driven on virtual time:
// a run at a current over a time axis, tick by tick as the acquisition
// timer would. The cell's double layer is a parameter (the Sand plot's
// intercept is its charge).
#pragma once

#include "support/programfixture.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

struct SimulatedCellProgram : ProgramFixture {
    static SimulatedInstrument::Options withDoubleLayer(double farads)
    {
        SimulatedInstrument::Options options;
        options.cell.doubleLayer = farads;
        return options;
    }
    explicit SimulatedCellProgram(double doubleLayer = 10e-9) : ProgramFixture(withDoubleLayer(doubleLayer)) {}

    // A run at `current` (in the current field's unit, nA by default) over
    // a time axis of `seconds`, to its planned end; false if it did not end.
    bool measure(const QString& current, const QString& seconds)
    {
        MainWindow& w = main();
        controls(w).timeMaxEdit->setText(seconds);
        controls(w).currentEdit->setText(current);
        controls(w).stopAtAxisEndAction->setChecked(true);
        controls(w).runButton->click();
        if (!w.runInProgress())
            return false;
        for (int i = 0; i < 20000 && w.runInProgress(); ++i)
            tickRun(w);
        w.redrawTick();
        return !w.runInProgress();
    }
};
