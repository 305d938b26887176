// Google Benchmark entry with an application object, so that drawing into
// images, text layout and windows behave as in the program (offscreen platform).
#include "benchrun.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    for (int i = 1; i < argc; ++i) {
        const char* option = "--benchmark_min_time=";
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            benchrun::brief = std::strtod(argv[i] + std::strlen(option), nullptr) <= 0.1;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
