// File, Recent files: the files last opened or saved, most recent first, as
// numbered items ("&1 /path/run7.pem"). Choosing one opens it as Open
// would; a file gone since gets Open's error box.
#pragma once

#include "data/programsettings.h"

#include <QString>

#include <functional>

class QMenu;

class RecentFilesMenu {
public:
    // The menu the items go in, and what choosing one does.
    void attach(QMenu* menu, std::function<void(const QString& path)> open);
    void setFiles(RecentFilesSettings files);
    const RecentFilesSettings& files() const { return recent_; }
    // `path` first in the list, and the menu anew.
    void add(const QString& path);

private:
    void fill();
    QMenu* menu_ = nullptr;
    std::function<void(const QString&)> open_;
    RecentFilesSettings recent_;
};
