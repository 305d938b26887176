#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: program name, version and date of the last change.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void fitToContents();
};

// The program's icon: a potential–time curve climbing at its transition.
QIcon programIcon();
