#include "platformservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

void DesktopServices::openHelp(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopServices::beep() { QApplication::beep(); }
