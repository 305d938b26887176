#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box's controls (each objectName is the original name).
struct AboutBoxControls {
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;
};

// The About box: program name, version and date of the last change.
class AboutBox : public QDialog, private AboutBoxControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = AboutBoxControls;
    friend struct ControlsAccess;

public:
    explicit AboutBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void fitToContents();
};

// The program's icon: a potential–time curve climbing at its transition.
QIcon programIcon();
