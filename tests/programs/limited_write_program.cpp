// Saves under a file-size limit, the way a full disk stops a save part-way:
// every write past LIMIT bytes fails with EFBIG ("File too large"; the
// signal the system would send for it is ignored). Saves either a
// measurement of COUNT points ("pem") or the settings file with a
// description of COUNT lines ("ini") to PATH, through the program's own
// save code, or starts a run journal at PATH and appends COUNT points to it
// at once ("journal"), and prints "saved" or the error it reported.
//
// Usage: limited_write_program pem|ini|journal PATH COUNT LIMIT
// Exit status: 0 saved, 1 the save reported a failure, 2 bad usage.
#include "data/runjournal.h"
#include "support/savesample.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const qsizetype count = std::atol(argv[3]);
    const rlim_t limit = rlim_t(std::atoll(argv[4]));

    // Everything is built before the limit, so only the save meets it.
    const bool withPoints = std::strcmp(argv[1], "pem") == 0 || std::strcmp(argv[1], "journal") == 0;
    const std::vector<DataPoint> points = savesample::points(withPoints ? count : 0);
    RunJournal journal(path);
    const IniFile ini = savesample::settings(path, std::strcmp(argv[1], "ini") == 0 ? count : 0);

    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0)
        return 2;

    QString error;
    bool saved = false;
    if (std::strcmp(argv[1], "pem") == 0)
        saved = writePemFile(path, savesample::pemInput(points), &error);
    else if (std::strcmp(argv[1], "ini") == 0)
        saved = ini.save(&error);
    else if (std::strcmp(argv[1], "journal") == 0)
        saved = journal.start(savesample::pemInput({}), &error) &&
                journal.appendPoints(points, &error);
    else
        return 2;
    std::printf("%s\n", saved ? "saved" : qPrintable(error));
    return saved ? 0 : 1;
}
