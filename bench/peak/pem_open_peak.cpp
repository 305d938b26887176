// Peak memory of opening one long measurement: writes a file of N points
// (10,000,000 unless given), then opens it in a process of its own, so that
// the writer's memory is not counted, and prints that process's peak
// resident memory beside the file size and the final point store.
//
//   pem_open_peak [points]      write, open in a child, print
//   pem_open_peak --open FILE   open FILE and print (the child)
#include "data/pemfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The reader streams the file: beside the point store it needs its pieces
// and the header, so the peak stays within 1.1 times the store plus 16 MB,
// the process's own start (Qt and the libraries) counted in.
int openAndReport(const QString& path)
{
    const double before = statusBytes("VmRSS");
    PemReadResult r;
    QString error;
    if (!readPemFile(path, r, &error)) {
        std::fprintf(stderr, "pem_open_peak: %s\n", qPrintable(error));
        return 1;
    }
    // As the window does: the points read made its own, in place.
    const double file = double(r.textSize);
    std::vector<DataPoint> points;
    convertPemPoints(r, 1.0, 0.001, 0.1, 1e-6, points);
    r = PemReadResult();
    const double peak = statusBytes("VmHWM");
    const double store = double(points.size()) * double(sizeof(DataPoint));
    const double limit = 1.1 * store + 16 * MB;
    std::printf(
        "pem_open_peak/%zu: file %.1f MB, point store %.1f MB, peak resident %.1f MB "
        "(%.1f MB before opening, %.1f MB for the reading itself); 1.1 x store + 16 MB = %.1f MB: %s\n",
        points.size(), file / MB, store / MB, peak / MB, before / MB, (peak - before - store) / MB,
        limit / MB, peak <= limit ? "within" : "ABOVE");
    return peak <= limit ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string_view(argv[1]) == "--open")
        return openAndReport(QString::fromLocal8Bit(argv[2]));

    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("peak.pem"));
    {
        // 0.1 s apart, 150 mV * sin(i / 1000), as the other file benchmarks.
        std::vector<DataPoint> points(count);
        for (std::size_t i = 0; i < count; ++i) {
            points[i].time = double(i) * 0.1;
            points[i].potential = 0.15 * std::sin(double(i) / 1000.0);
        }
        PemWriteInput in;
        in.header = {"0", "100", "s", "0", "200", "mV", "100", "ms", "0", "%", "1", "uA"};
        in.curve.points = points;
        in.curve.axes.timeFactor = 1.0;
        in.curve.axes.potFactor = 0.001;
        in.curve.axes.timeDecimals = 2;
        in.curve.axes.potDecimals = 1;
        QString error;
        if (!writePemFile(path, in, &error)) {
            std::fprintf(stderr, "pem_open_peak: %s\n", qPrintable(error));
            return 1;
        }
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return 1;
    return child.exitCode();
}
