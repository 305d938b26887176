#include "testmain.h"

#include <QApplication>
#include <QTest>

namespace testing_support {
std::vector<TestFactory>& registry()
{
    static std::vector<TestFactory> tests;
    return tests;
}
} // namespace testing_support

// Runs every registered test class; the exit code counts the failed classes.
// Arguments that select functions ("-functions", a function name) are passed
// to every class, so run one class's functions with e.g. "ClassName::fn" only
// through its own name.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    int failed = 0;
    for (const auto& make : testing_support::registry()) {
        std::unique_ptr<QObject> test = make();
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
    }
    return failed;
}
