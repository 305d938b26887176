// The dialog "Graph colors": a sample of the graph (background with the
// potential line and the current-program line on it) and buttons that open
// the colour chooser for each. The main window sets the samples from its
// colour fields before showing it and takes them back after OK.
#pragma once

#include "data/programsettings.h"

#include <QDialog>
#include <QWidget>

class Prompts;
class QFrame;
class QPushButton;

// A filled rectangle with a 1-pixel outline; reports presses by button.
class ColorShape : public QWidget {
    Q_OBJECT
public:
    explicit ColorShape(QWidget* parent = nullptr);

    // Colours as the settings store them: 0x00BBGGRR.
    int fillColor() const { return fill_; }
    int outlineColor() const { return outline_; }
    void setFillColor(int bgr);
    void setOutlineColor(int bgr);

signals:
    void pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int fill_ = 0xFFFFFF;
    int outline_ = 0;
};

// The graph colours dialog's controls (each objectName is the original name).
struct GraphColorsDialogControls {
    QFrame* sampleFrame = nullptr;
    ColorShape* backgroundSample = nullptr;     // graph background
    ColorShape* potentialLineSample = nullptr;  // potential signal line
    ColorShape* programLineSample = nullptr;    // current program line
    QPushButton* cancelButton = nullptr;        // "&Cancel"
    QPushButton* okButton = nullptr;            // "&OK"
    QPushButton* potentialLineButton = nullptr; // "&Potential signal line"
    QPushButton* programLineButton = nullptr;   // "Current p&rogram line"
    QPushButton* backgroundButton = nullptr;    // "&Background"
};

class GraphColorsDialog : public QDialog, private GraphColorsDialogControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = GraphColorsDialogControls;
    friend struct ControlsAccess;

public:
    explicit GraphColorsDialog(Prompts& prompts, QWidget* parent = nullptr);

    // The samples set to the background, potential line and program line
    // colours of `colors`; colors() gives them back as chosen, the rest of
    // `colors` as it was given.
    void setColors(const GraphSetupSettings& colors);
    GraphSetupSettings colors() const;

    void choosePotentialLineColor();
    void chooseProgramLineColor();
    void chooseBackgroundColor();
    void backgroundSamplePressed(Qt::MouseButton button);
    void potentialLineSamplePressed(Qt::MouseButton button);
    void programLineSamplePressed(Qt::MouseButton button);

private:
    // The chooser, preset with the sample's fill colour; a cancelled
    // chooser gives its preset back.
    int chooseFor(const ColorShape* shape);

    Prompts& prompts_;
    GraphSetupSettings given_;
};
