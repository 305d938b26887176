/*
 * Keeps the recent-files list and rebuilds the menu from it after every change: attach, setFiles
 * and add each end in fill, which does nothing until a menu is attached. Each item opens its own
 * stored path through the callback given to attach.
 */
#include "recentfilesmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

void RecentFilesMenu::attach(QMenu* menu, std::function<void(const QString& path)> open)
{
    menu_ = menu;
    open_ = std::move(open);
    fill();
}

void RecentFilesMenu::setFiles(RecentFilesSettings files)
{
    recent_ = std::move(files);
    fill();
}

void RecentFilesMenu::add(const QString& path)
{
    recent_.add(QFileInfo(path).absoluteFilePath());
    fill();
}

void RecentFilesMenu::fill()
{
    if (!menu_)
        return;
    menu_->clear();
    for (qsizetype i = 0; i < recent_.files.size(); ++i) {
        const QString path = recent_.files[i];
        QString shown = path;
        // Doubling each '&' shows it literally instead of marking a shortcut letter; the item's
        // data and the opened path keep the text unescaped.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        item->setData(path);
        QObject::connect(item, &QAction::triggered, menu_, [this, path] { open_(path); });
    }
    // An empty list leaves a disabled, empty menu.
    menu_->setEnabled(!recent_.files.isEmpty());
}
