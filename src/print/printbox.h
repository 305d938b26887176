#pragma once

#include "print/reportpainter.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The "Printing" window: shown, without blocking, while the report's page
// is composed; it names the stage and the curve's progress.
class PrintingWindow : public QDialog, public ReportProgress {
    Q_OBJECT
public:
    explicit PrintingWindow(QWidget* parent = nullptr);

    QLabel* captionLabel = nullptr;      // "Printing: "
    QLabel* Status = nullptr;            // the stage
    QProgressBar* progressBar = nullptr; // 0..100

    void status(const QString& stage) override;
    void progress(int percent) override;
};
