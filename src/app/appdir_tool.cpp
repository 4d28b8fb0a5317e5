// Lays out an app dir: quorvel-appdir DIR. Creates what is missing, never overwrites a file.

#include "app/AppDir.h"
#include "common/CommandLine.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
const char* const Usage = "usage: quorvel-appdir DIR\n"
                          "Lays out an app dir of quorvel in DIR: creates what is missing, never overwrites a file.\n"
                          "  -h, --help  show this help and end\n"
                          "  --version   show the version and end\n";
} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = AnswerCommandLine({"quorvel-appdir", Usage, {}}, argc, argv))
        return *answered;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An empty name is no folder: it would lay out the current one.
    if (args.size() != 2 || args[1].isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        for (const QString& path : LayOutAppDir(args[1]))
            std::printf("created %s\n", qUtf8Printable(path));
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
