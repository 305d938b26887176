#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The "Data loading" window. It is created with the other windows; reading
// a data file reports its progress in the status panel instead, so it is
// never shown.
class TLoadwnd : public QDialog {
    Q_OBJECT
public:
    explicit TLoadwnd(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // "File: "
    QLabel* Label2 = nullptr; // "Size: "
    QLabel* Label3 = nullptr; // "Loaded points:"
    QProgressBar* ProgressBar1 = nullptr;
};
