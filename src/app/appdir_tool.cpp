// Lays out an app dir: quorvel-appdir DIR. Creates what is missing, never overwrites a file.

#include "app/AppDir.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quorvel-appdir DIR\n");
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
