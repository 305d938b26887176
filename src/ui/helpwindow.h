// The program's help window: the HTML manual in a text browser, with the
// usual contents, back and forward buttons. No external viewer is needed.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextBrowser;

// The help window's controls (each objectName is the original name).
struct HelpWindowControls {
    QTextBrowser* Browser = nullptr;
    QPushButton* ContentsButton = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* ForwardButton = nullptr;
    QPushButton* CloseButton = nullptr;
};

class HelpWindow : public QWidget, private HelpWindowControls {
    Q_OBJECT
    // The controls are the window's own; tests reach them through
    // ControlsAccess (tests/support/windowcontrols.h).
    using Controls = HelpWindowControls;
    friend struct ControlsAccess;

public:
    // manualFolder holds index.html and the other pages; empty or without
    // index.html, the window says where the manual was looked for.
    explicit HelpWindow(const QString& manualFolder, QWidget* parent = nullptr);

    // Shows a page of the manual ("calibration.html#save"); an empty page or
    // one the manual does not have shows the contents.
    void showPage(const QString& page);

private:
    void smoothPictures();

    QString manualFolder_;
};

// The file name of the manual's contents page.
inline constexpr const char* ManualContentsPage = "index.html";

// The manual for the program in programFolder: share/stepvane/manual beside
// the program's bin folder (installed, and in the build tree), else a
// "manual" folder beside the program (a portable copy). Empty when neither
// holds the contents page.
QString findManualFolder(const QString& programFolder);
