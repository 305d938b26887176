// Any bytes must load; reads and writes must work on what was loaded; and the
// written form must be stable: loading it again and writing gives the same
// bytes.
#include "data/inifile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IniFile ini = IniFile::fromBytes(QByteArrayView(data, qsizetype(size)));
    (void)ini.readSectionKeys(QStringLiteral("Info"));
    (void)ini.readInteger(QStringLiteral("Setup"), QStringLiteral("Working mode"), 0);
    (void)ini.readBool(QStringLiteral("Page setup"), QStringLiteral("Print grid"), true);
    const QString before = ini.readString(QStringLiteral("Setup"), QStringLiteral("Time units"), QString());

    ini.writeString(QStringLiteral("Setup"), QStringLiteral("Period"), QStringLiteral("250"));
    ini.eraseSection(QStringLiteral("Info"));
    ini.writeString(QStringLiteral("Info"), QStringLiteral("a=b"), QString());
    if (ini.readString(QStringLiteral("Setup"), QStringLiteral("Period"), QString()) !=
        QLatin1StringView("250"))
        std::abort();
    if (ini.readString(QStringLiteral("Setup"), QStringLiteral("Time units"), QString()) != before)
        std::abort();
    if (ini.readSectionKeys(QStringLiteral("Info")) != QStringList{QStringLiteral("a")})
        std::abort();

    const QByteArray bytes = ini.toBytes();
    if (IniFile::fromBytes(bytes).toBytes() != bytes)
        std::abort();
    return 0;
}
