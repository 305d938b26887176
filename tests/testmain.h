// Lets several Qt Test classes share one executable per subsystem.
// A test file ends with STEPVANE_TEST(ClassName); testmain.cpp runs them all,
// or the one class named by a first argument "-class ClassName" (CTest has one
// entry per class, so a failure names its class).
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

struct TestClass {
    const char* name;
    std::function<std::unique_ptr<QObject>()> make;
};
std::vector<TestClass>& registry();

template <typename T>
struct Registrar {
    explicit Registrar(const char* name)
    {
        registry().push_back({name, [] { return std::make_unique<T>(); }});
    }
};

} // namespace testing_support

#define STEPVANE_TEST(Class) \
    static const testing_support::Registrar<Class> registrar_##Class(#Class);
