// Builds the whole program: every window once, in its fixed order, each
// handed what it needs. Nothing here reaches for a global path, a real port
// or a real dialog on its own: all three come in through ApplicationSetup.
#pragma once

#include <QString>
#include <memory>

class Prompts;
class PlatformServices;
class TSDIAppForm;
class TAboutBox;

struct ApplicationSetup {
    QString programFolder; // settings and help files live here
    Prompts* prompts = nullptr;
    PlatformServices* platform = nullptr;
};

class StepvaneApplication {
public:
    explicit StepvaneApplication(const ApplicationSetup& setup);
    ~StepvaneApplication();

    TSDIAppForm& mainWindow() { return *main_; }
    TAboutBox& aboutBox() { return *about_; }

private:
    ApplicationSetup setup_;
    std::unique_ptr<TSDIAppForm> main_;
    std::unique_ptr<TAboutBox> about_;
};

// Folder with its final separator, the form the settings and help paths are built from.
QString folderWithSeparator(const QString& folder);
