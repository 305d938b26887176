// Writing the settings file at close with a long description: a file opened
// with many description lines puts them all into the "Info" section, one key
// a line. Writing them must take time in proportion to their number, or
// closing the program freezes.
#include "data/inifile.h"
#include "data/programsettings.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Lines as a description holds them: mostly distinct, some repeated.
QStringList descriptionLines(qsizetype count)
{
    QStringList lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines << QStringLiteral("Cell %1, electrode %2, 0.1 M KCl").arg(i).arg(i % 7);
    return lines;
}

} // namespace

// The settings as the window writes them at close: read the file, replace
// the description and the program, write the file atomically.
static void BM_SettingsWriteDescription(benchmark::State& state)
{
    const DescriptionSettings texts{descriptionLines(qsizetype(state.range(0))), {"Level 100,10"}};
    QTemporaryDir dir;
    const QString path = dir.filePath("stepvane.ini");
    {
        IniFile ini(path);
        ini.writeString("Setup", "Period", "100");
        QString error;
        ini.save(&error);
    }
    for (auto _ : state) {
        IniFile ini(path);
        texts.write(ini);
        QString error;
        if (!ini.save(&error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SettingsWriteDescription)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
