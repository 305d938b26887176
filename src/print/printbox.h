#pragma once

#include "print/reportpainter.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The "Printing" window: shown, without blocking, while the report's page
// is composed; it names the stage and the curve's progress.
class TPrintBox1 : public QDialog, public ReportProgress {
    Q_OBJECT
public:
    explicit TPrintBox1(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;             // "Printing: "
    QLabel* Status = nullptr;             // the stage
    QProgressBar* ProgressBar1 = nullptr; // 0..100

    void status(const QString& stage) override;
    void progress(int percent) override;
};
