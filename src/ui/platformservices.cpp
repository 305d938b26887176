#include "platformservices.h"

#include "helpwindow.h"

#include <QApplication>

DesktopServices::DesktopServices(const QString& manualFolder) : manualFolder_(manualFolder) {}

DesktopServices::~DesktopServices() { delete help_.data(); }

void DesktopServices::openHelp(const QString& page)
{
    if (!help_)
        help_ = new HelpWindow(manualFolder_);
    // A modal dialog blocks every window but its own children: opened from
    // one, the help window becomes its child so that it can be read and used.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == help_)
        owner = nullptr;
    if (help_->parentWidget() != owner)
        help_->setParent(owner, help_->windowFlags());
    help_->showPage(page);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

HelpWindow* DesktopServices::helpWindow() const { return help_.data(); }

void DesktopServices::beep() { QApplication::beep(); }
