// Peak memory of reading the worst inputs (bench/scalingfiles.h: one long
// line, zeros after a header, a record section of many lines, many short
// junk lines) at 25, 50, 100 and 200 MB, each read in a process of its own
// as `stepvane --analyze` reads it (readPemMeasurement). The stated bound:
// what the process held before reading, plus 16 MB, plus 1.1 times the
// points, plus the head up to "%[Data]" (held while it is read, at most
// PemMaxHeadBytes) and 2 x 48 bytes per record entry (the record as it
// grows). The record section is also taken through the whole of
// `stepvane --analyze` (analyzeFiles, its rows to /dev/null): the bound
// then adds a step (sizeof(StepTransition), at most four points) per
// record entry, the record no longer growing. Exit status 2 when a reading
// goes above its bound.
//
//   pem_scaling_peak                write each file, read it in a child, print
//   pem_scaling_peak --open FILE    read FILE and print (the child)
//   pem_scaling_peak --analyze FILE analyse FILE as --analyze does and print
#include "../scalingfiles.h"
#include "analysis/programanalysis.h"
#include "data/pemmeasurement.h"
#include "commands/analyzecommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM": the peak).
double statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() * 1024.0;
    }
    return 0;
}

constexpr double MB = 1e6;

int readAndReport(const QString& path)
{
    const double before = statusBytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    PemMeasurement m;
    QString error;
    const bool read = readPemMeasurement(path, m, &error);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = statusBytes("VmHWM");
    const double points = double(m.points.size()) * double(sizeof(DataPoint));
    const double head = double(std::min<qint64>(QFile(path).size(), PemMaxHeadBytes));
    const double record = 2.0 * double(m.applied.size()) * double(sizeof(AppliedChange));
    const double limit = before + 16 * MB + 1.1 * points + head + record;
    std::printf(
        "  %s: %.3f s, %zu points, peak resident %.1f MB (%.1f MB for the reading); bound %.1f MB: %s%s\n",
        qPrintable(QFileInfo(path).fileName()), seconds, m.points.size(), peak / MB, (peak - before) / MB,
        limit / MB, peak <= limit ? "within" : "ABOVE",
        read ? "" : qPrintable(QStringLiteral(" (refused: %1)").arg(error)));
    return peak <= limit ? 0 : 2;
}

// The whole of `stepvane --analyze FILE`: reading, the analysis of every
// step and the rows, written to /dev/null.
int analyseAndReport(const QString& path)
{
    PemMeasurement m;
    QString error;
    readPemMeasurement(path, m, &error); // the record's size, for the bound; not timed
    const double entries = double(m.applied.size());
    m = PemMeasurement();
    // The peak from here on: "5" resets the process's VmHWM to its VmRSS.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 1;
    clear.close();
    const double before = statusBytes("VmRSS");
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink)
        return 1;
    QElapsedTimer timer;
    timer.start();
    const int status = analyzeFiles({path}, TransitionMethod::Steepest, sink, stderr, std::nullopt);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::fclose(sink);
    const double peak = statusBytes("VmHWM");
    const double head = double(std::min<qint64>(QFile(path).size(), PemMaxHeadBytes));
    const double perEntry = 2.0 * double(sizeof(AppliedChange)) + double(sizeof(StepTransition));
    const double limit = before + 16 * MB + head + entries * perEntry;
    std::printf("  %s through --analyze: %.3f s, %.0f record entries, peak resident %.1f MB (%.1f MB for the "
                "analysis); bound %.1f MB: %s%s\n",
                qPrintable(QFileInfo(path).fileName()), seconds, entries, peak / MB, (peak - before) / MB,
                limit / MB, peak <= limit ? "within" : "ABOVE", status == 0 ? "" : " (not read)");
    return peak <= limit ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--open")
        return readAndReport(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::string_view(argv[1]) == "--analyze")
        return analyseAndReport(QString::fromLocal8Bit(argv[2]));

    int status = 0;
    for (const scaling::Kind kind : scaling::Kinds) {
        std::printf("pem_scaling_peak/%s:\n", scaling::kindName(kind));
        for (const int megabytes : scaling::SizesMB) {
            QTemporaryDir dir;
            const QString path =
                dir.filePath(QStringLiteral("%1-%2MB.pem").arg(scaling::kindName(kind)).arg(megabytes));
            if (!scaling::writeFile(path, kind, megabytes)) {
                std::fprintf(stderr, "pem_scaling_peak: %s could not be written\n", qPrintable(path));
                return 1;
            }
            QStringList modes{QStringLiteral("--open")};
            if (kind == scaling::Kind::RecordLines)
                modes << QStringLiteral("--analyze");
            for (const QString& mode : modes) {
                std::fflush(stdout);
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                child.start(QCoreApplication::applicationFilePath(), {mode, path});
                if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
                    return 1;
                status = std::max(status, child.exitCode());
            }
        }
    }
    return status;
}
