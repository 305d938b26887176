// The "Printing" window shown while the report is composed.
#pragma once

#include "print/reportpainter.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The printing window's controls (each objectName is the original name).
struct PrintingWindowControls {
    QLabel* captionLabel = nullptr;      // "Printing: "
    QLabel* stageLabel = nullptr;        // the stage
    QProgressBar* progressBar = nullptr; // 0..100
};

// The "Printing" window: shown, without blocking, while the report's page
// is composed; it names the stage and the curve's progress.
class PrintingWindow : public QDialog, public ReportProgress, private PrintingWindowControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = PrintingWindowControls;
    friend struct ControlsAccess;

public:
    explicit PrintingWindow(QWidget* parent = nullptr);

    void status(const QString& stage) override;
    void progress(int percent) override;
};
