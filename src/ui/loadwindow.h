#pragma once

#include "core/monotonicclock.h"
#include "data/pemfile.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The data loading window's controls (each objectName is the original name).
struct LoadWindowControls {
    QLabel* fileLabel = nullptr;   // "File: "
    QLabel* sizeLabel = nullptr;   // "Size: "
    QLabel* pointsLabel = nullptr; // "Loaded points:"
    QProgressBar* progressBar = nullptr;
    QPushButton* CancelButton = nullptr;
};

// The "Data loading" window: shown by Open when reading a file takes a
// while, with the file's name, its size, the points loaded so far and a
// progress bar; Cancel stops the read and leaves the measurement as it was.
class LoadWindow : public QDialog, private LoadWindowControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = LoadWindowControls;
    friend struct ControlsAccess;

public:
    explicit LoadWindow(QWidget* parent = nullptr);

    // Shows the window for the file at `path` of `size` bytes (0: not known).
    void start(const QString& path, qint64 size);
    // Percent of the read done and the points read so far.
    void setProgress(int percent, qint64 points);
    // Cancel was pressed (or the window closed) since start().
    bool cancelRequested() const { return cancelled_; }
    void finish();

    // The text "Size: " shows for `bytes`.
    static QString sizeText(qint64 bytes);

signals:
    // After each setProgress, once the window shows it.
    void progressShown(int percent, qint64 points);

protected:
    void reject() override;

private:
    bool cancelled_ = false;
};

// Open's read of `path`: the whole file, its points with it, read before
// anything is changed. A read that takes longer than `delayMs` of `clock`
// shows `window` (when there is one), whose Cancel stops it, as does
// `stopping` (the program is ending); the cursor shows the program busy
// throughout. No memory for the file is a failure with its reason.
PemReadStatus readWithLoadWindow(const QString& path, PemReadResult& file, QString* error, LoadWindow* window,
                                 const MonotonicClock& clock, qint64 delayMs,
                                 const std::function<bool()>& stopping);
