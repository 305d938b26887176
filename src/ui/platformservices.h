// What the program asks of the desktop outside its own windows.
#pragma once

#include <QPointer>
#include <QString>

class HelpWindow;

class PlatformServices {
public:
    virtual ~PlatformServices() = default;
    // Shows the manual in the program's help window at one of its pages
    // ("calibration.html", optionally with "#anchor"); an empty page, or one
    // the manual does not have, shows the contents.
    virtual void openHelp(const QString& page) = 0;
    // The system beep.
    virtual void beep() = 0;
};

class DesktopServices : public PlatformServices {
public:
    // manualFolder: the folder of the manual's index.html (findManualFolder);
    // empty when none was found, and the help window then says so.
    explicit DesktopServices(const QString& manualFolder);
    ~DesktopServices() override;

    void openHelp(const QString& page) override;
    void beep() override;

    // The help window once it has been opened, else null.
    HelpWindow* helpWindow() const;

private:
    QString manualFolder_;
    // Created at the first request; a child of the modal dialog it was opened
    // from, so it may vanish with it and is then made anew.
    QPointer<HelpWindow> help_;
};
