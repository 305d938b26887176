// Peak memory of reading the worst inputs (bench/scalingfiles.h: one long
// line, zeros after a header, a record section of many lines, many short
// junk lines) at 25, 50, 100 and 200 MB, each read in a process of its own
// as `stepvane --analyze` reads it (readPemMeasurement). The stated bound:
// what the process held before reading, plus 16 MB, plus 1.1 times the
// points, plus the head up to "%[Data]" (held while it is read, at most
// PemMaxHeadBytes) and 2 x 48 bytes per record entry (the record as it
// grows). Exit status 2 when a reading goes above it.
//
//   pem_scaling_peak             write each file, read it in a child, print
//   pem_scaling_peak --open FILE read FILE and print (the child)
#include "../scalingfiles.h"
#include "data/pemmeasurement.h"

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--open")
        return readAndReport(QString::fromLocal8Bit(argv[2]));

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
            std::fflush(stdout);
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
                return 1;
            status = std::max(status, child.exitCode());
        }
    }
    return status;
}
