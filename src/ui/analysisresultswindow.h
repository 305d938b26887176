// "Analysis results": the whole result of the analysis over the curve, as
// text that can be copied: every transition with the diagnostics of the
// first wave, a programmed run's steps, or the panel's text for the other
// analyses. Not modal; the main window keeps its text up to date.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The analysis results window's controls (each objectName is the original name).
struct AnalysisResultsWindowControls {
    QPlainTextEdit* ResultText = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* CloseButton = nullptr;
};

class AnalysisResultsWindow : public QDialog, private AnalysisResultsWindowControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = AnalysisResultsWindowControls;
    friend struct ControlsAccess;

public:
    explicit AnalysisResultsWindow(QWidget* parent = nullptr);

    // The result shown; empty: "No result (no points, or a run in progress)."
    void setResult(const QString& text);
};
