#include "testmain.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>

#include <cstdio>
#include <malloc.h>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {
std::vector<TestClass>& registry()
{
    static std::vector<TestClass> tests;
    return tests;
}
} // namespace testing_support

namespace {

// "-o file,format" gets the class name before the file's extension when more
// than one class runs, so that each class's report stays ("-o r.xml,junitxml"
// gives r.Class.xml); "-" (standard output) is left alone.
std::vector<std::string> argumentsFor(const std::vector<std::string>& args, const char* className,
                                      bool several)
{
    std::vector<std::string> out = args;
    if (!several)
        return out;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
        if (out[i] != "-o")
            continue;
        std::string& spec = out[i + 1];
        const std::size_t comma = spec.rfind(',');
        std::string file = spec.substr(0, comma);
        if (file == "-")
            continue;
        const std::size_t slash = file.rfind('/');
        const std::size_t dot = file.rfind('.');
        const std::size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                   ? dot
                                   : file.size();
        file.insert(at, std::string(".") + className);
        spec = file + (comma == std::string::npos ? std::string() : spec.substr(comma));
    }
    return out;
}

} // namespace

// Runs every registered test class, or the one named by "-class Name"; the
// exit code counts the failed classes. A name that matches no class fails,
// so a renamed class cannot drop out of CTest unnoticed. Other arguments go
// to every class run (function names, "-o", "-v2", ...).
int main(int argc, char** argv)
{
    // One malloc arena for every thread: an acquisition thread that has
    // ended would otherwise leave an arena of reserved address space behind,
    // and the out-of-memory tests (AddressSpaceLimit) would allocate from it.
    mallopt(M_ARENA_MAX, 1);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    std::vector<std::string> args(argv, argv + argc);
    const char* only = nullptr;
    if (args.size() >= 3 && args[1] == "-class") {
        only = argv[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    int failed = 0;
    int ran = 0;
    const auto& tests = testing_support::registry();
    for (const auto& test : tests) {
        if (only && std::strcmp(only, test.name) != 0)
            continue;
        ++ran;
        std::vector<std::string> own = argumentsFor(args, test.name, !only && tests.size() > 1);
        std::vector<char*> ownArgv;
        for (std::string& a : own)
            ownArgv.push_back(a.data());
        std::unique_ptr<QObject> object = test.make();
        if (QTest::qExec(object.get(), int(ownArgv.size()), ownArgv.data()) != 0)
            ++failed;
    }
    if (only && ran == 0) {
        std::fprintf(stderr, "No test class named %s\n", only);
        return 1;
    }
    return failed;
}
