// Files named from outside (the command line, the hand-over, Open, the
// recent files, the Sand plot window, `--analyze`, `--from`, `--program`)
// are read only when they are regular files. A FIFO blocks its reader until
// a writer comes, a device may never end and a folder holds no text: each is
// refused at once, by what it is, before anything waits on it.
#pragma once

#include <QString>

class QFile;

// What the thing at `path` is, when it is not a regular file: "a FIFO (named
// pipe)", "a character device", "a block device", "a socket", "a folder";
// empty for a regular file and for a name that cannot be looked at (opening
// it then says why).
QString notRegularFileKind(const QString& path);

// Opens `path` for reading into `file` without ever blocking on what it
// names: the kind is looked at first, the file is opened with O_NONBLOCK and
// its descriptor looked at again (the name may have changed between the
// two), and only a regular file is handed to `file` (blocking again, as
// files are read). False with the reason in *error otherwise: the system's
// text, or "it is a FIFO (named pipe), not a file" and the like.
bool openRegularFile(const QString& path, QFile& file, QString* error);
