// What the program asks of the desktop outside its own windows.
#pragma once

#include <QString>

class PlatformServices {
public:
    virtual ~PlatformServices() = default;
    // Opens a help file in the desktop's viewer for its type. The viewer
    // reports a missing file or a missing viewer itself.
    virtual void openHelp(const QString& path) = 0;
    // The system beep.
    virtual void beep() = 0;
};

class DesktopServices : public PlatformServices {
public:
    void openHelp(const QString& path) override;
    void beep() override;
};
