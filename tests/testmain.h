// Lets several Qt Test classes share one executable per subsystem.
// A test file ends with STEPVANE_TEST(ClassName); testmain.cpp runs them all.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& registry();

template <typename T>
struct Registrar {
    Registrar() { registry().push_back([] { return std::make_unique<T>(); }); }
};

} // namespace testing_support

#define STEPVANE_TEST(Class) \
    static const testing_support::Registrar<Class> registrar_##Class;
