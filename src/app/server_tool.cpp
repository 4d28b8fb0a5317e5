// The shop's data on a PostgreSQL server, from the command line:
//   quorvel-server create ADDRESS          makes the shop's tables on an empty server database
//   quorvel-server grant ADDRESS           lets the free query's reader role read them (a shop made
//                                          before the role existed)
//   quorvel-server upload FILE ADDRESS     copies a data file's books up to such a database
//   quorvel-server download ADDRESS FILE   copies the books of a server database into a new data file
// ADDRESS is a PostgreSQL URI without a password (postgresql://user@host/database?sslmode=require).

#include "common/CommandLine.h"
#include "data/DbError.h"
#include "data/ServerCopy.h"
#include "data/ServerDb.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const char* const Usage = "usage: quorvel-server create ADDRESS\n"
                          "       quorvel-server grant ADDRESS\n"
                          "       quorvel-server upload FILE ADDRESS\n"
                          "       quorvel-server download ADDRESS FILE\n"
                          "The books of quorvel on a PostgreSQL server; ADDRESS is a PostgreSQL URI\n"
                          "without a password (postgresql://user@host/database?sslmode=require).\n"
                          "  -h, --help  show this help and end\n"
                          "  --version   show the version and end\n";

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

// One line for the operator: what failed and, where the server or libpq gave a reason, its first line
// (the lines after it, and Qt's driver text, only repeat or pad it).
QString OneLine(const DbError& e)
{
    QString why;
    for (const QString& line : e.detail().split(u'\n')) {
        why = line.trimmed();
        if (!why.isEmpty())
            break;
    }
    if (why.startsWith(QLatin1StringView("QPSQL:")))
        why.clear();
    // The message carries the detail after a line break.
    const QString summary = e.detail().isEmpty() ? e.message() : e.message().chopped(e.detail().size() + 1);
    const QString what = summary.simplified();
    return why.isEmpty() ? what : what + QStringLiteral("（") + why + QStringLiteral("）");
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = AnswerCommandLine({"quorvel-server", Usage, {}}, argc, argv))
        return *answered;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args[1];
    try {
        if (command == QLatin1StringView("create") && args.size() == 3) {
            const bool reader = server::CreateSchema(args[2]);
            std::printf("created the shop's tables on %s\n", qUtf8Printable(args[2].trimmed()));
            if (!reader)
                std::fprintf(stderr, "the server has no role %s: the free query (SQL查询) stays refused until the "
                                     "administrator makes it and quorvel-server grant is run\n",
                             qUtf8Printable(server::ReaderRole));
            return 0;
        }
        if (command == QLatin1StringView("grant") && args.size() == 3) {
            server::GrantReader(args[2]);
            std::printf("%s may read the books on %s\n", qUtf8Printable(server::ReaderRole),
                        qUtf8Printable(args[2].trimmed()));
            return 0;
        }
        if (command == QLatin1StringView("upload") && args.size() == 4) {
            server::CopyUp(args[2], args[3]);
            std::printf("copied %s up to %s\n", qUtf8Printable(args[2]), qUtf8Printable(args[3].trimmed()));
            return 0;
        }
        if (command == QLatin1StringView("download") && args.size() == 4) {
            server::CopyDown(args[2], args[3]);
            std::printf("copied %s down to %s\n", qUtf8Printable(args[2].trimmed()), qUtf8Printable(args[3]));
            return 0;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(OneLine(e)));
        return 1;
    }
    return usage();
}
