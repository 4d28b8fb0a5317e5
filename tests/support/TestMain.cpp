// The runner of a test folder: "tst_data money [QtTest options]".

#include "TestRegistry.h"

#include "app/ProgramUi.h"

#include "common/Msg.h"
#include "common/Registry.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace testsupport {
std::map<QString, Factory>& RegisteredTests()
{
    static std::map<QString, Factory> tests;
    return tests;
}
} // namespace testsupport

int main(int argc, char** argv)
{
    // Nothing a test does may touch the real home folder.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("QUORVEL_APPDIR", QByteArray());

    QApplication app(argc, argv);
    app.setStyle(QStringLiteral("Fusion"));
    // Windows are tested in the language the program sets for itself.
    UseProgramLocale();
    auto& tests = testsupport::RegisteredTests();

    QStringList names;
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        names << QString::fromUtf8(argv[1]);
        first = 2;
    } else {
        for (const auto& [name, factory] : tests)
            names << name;
    }
    // QtTest's own options follow the test name.
    std::vector<char*> args{argv[0]};
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i]);

    int failures = 0;
    for (const QString& name : names) {
        const auto it = tests.find(name);
        if (it == tests.end()) {
            std::fprintf(stderr, "no test named %s\n", qUtf8Printable(name));
            return 2;
        }
        std::unique_ptr<QObject> test(it->second());
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}
