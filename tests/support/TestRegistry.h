#pragma once
// Test classes register themselves by name; the runner of a folder runs the one named on its command
// line (or all of them).

#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace testsupport {

using Factory = std::function<QObject*()>;
std::map<QString, Factory>& RegisteredTests();

struct Registrar {
    Registrar(const char* name, Factory factory) { RegisteredTests()[QString::fromUtf8(name)] = std::move(factory); }
};

} // namespace testsupport

#define QUORVEL_TEST(name, Class) \
    static const testsupport::Registrar registrar_##Class(#name, [] { return new Class; });
