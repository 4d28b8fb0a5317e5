// The shop's data on a PostgreSQL server, from the command line:
//   quorvel-server create ADDRESS          makes the shop's tables on an empty server database
//   quorvel-server grant ADDRESS           lets the free query's reader role read them (a shop made
//                                          before the role existed)
//   quorvel-server upload FILE ADDRESS     copies a data file's books up to such a database
//   quorvel-server download ADDRESS FILE   copies the books of a server database into a new data file
//                                          (names that only the server holds apart are renamed, listed)
// ADDRESS is a PostgreSQL URI without a password (postgresql://user@host/database?sslmode=require).

#include "common/CommandLine.h"
#include "data/DbError.h"
#include "data/ServerCopy.h"
#include "data/ServerDb.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// In the language of its refusals (data layer, server): one language on every line it writes.
const char* const Usage = "用法：quorvel-server create 地址\n"
                          "      quorvel-server grant 地址\n"
                          "      quorvel-server upload 文件 地址\n"
                          "      quorvel-server download 地址 文件\n"
                          "把 quorvel 的账目放在 PostgreSQL 服务器上。地址是不含口令的 PostgreSQL URI\n"
                          "（postgresql://user@host/database?sslmode=require），口令写在 ~/.pgpass 中。\n"
                          "  create      在空的数据库上建立本店的数据表\n"
                          "  grant       让只读角色 quorvel_reader 读取账目的数据表\n"
                          "  upload      把数据文件的账目复制到这样的数据库\n"
                          "  download    把数据库的账目复制到新的数据文件\n"
                          "  -h, --help  显示本帮助并结束\n"
                          "  --version   显示版本并结束\n";

// A download stopped by Ctrl-C, a hang-up or kill leaves nothing beside the name it was to have: the
// handler removes the files it was writing (unlink is safe in a handler), then ends as the signal would.
std::vector<std::string> downloadSideFiles;

void removeDownloadSideFiles(int received)
{
    for (const std::string& file : downloadSideFiles)
        unlink(file.c_str());
    std::signal(received, SIG_DFL);
    std::raise(received);
}

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto answered = AnswerCommandLine({"quorvel-server", Usage, {}, CommandLine::Language::Chinese}, argc, argv))
        return *answered;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args[1];
    try {
        if (command == QLatin1StringView("create") && args.size() == 3) {
            const bool reader = server::CreateSchema(args[2]);
            std::printf("已在 %s 上建立本店的数据表。\n", qUtf8Printable(args[2].trimmed()));
            if (!reader)
                std::fprintf(stderr, "服务器上没有角色 %s：管理员建立它并运行 quorvel-server grant 之前，SQL查询不能使用。\n",
                             qUtf8Printable(server::ReaderRole));
            return 0;
        }
        if (command == QLatin1StringView("grant") && args.size() == 3) {
            server::GrantReader(args[2]);
            std::printf("%s 可以读取 %s 上的账目了。\n", qUtf8Printable(server::ReaderRole), qUtf8Printable(args[2].trimmed()));
            return 0;
        }
        if (command == QLatin1StringView("upload") && args.size() == 4) {
            server::CopyUp(args[2], args[3]);
            std::printf("已把 %s 的账目复制到 %s。\n", qUtf8Printable(args[2]), qUtf8Printable(args[3].trimmed()));
            return 0;
        }
        if (command == QLatin1StringView("download") && args.size() == 4) {
            for (const QString& side : server::CopyDownSideFiles(args[3]))
                downloadSideFiles.push_back(QFile::encodeName(side).toStdString());
            for (const int stop : {SIGINT, SIGTERM, SIGHUP})
                std::signal(stop, removeDownloadSideFiles);
            const QStringList renamed = server::CopyDown(args[2], args[3]);
            std::printf("已把 %s 的账目复制到 %s。\n", qUtf8Printable(args[2].trimmed()), qUtf8Printable(args[3]));
            // Names and numbers the database held apart and the program holds as one, renamed on the
            // way: the operator sees each of them, to tell the customers and goods concerned apart in
            // the books, and an operator whose login was renamed logs in with the new one.
            if (!renamed.isEmpty()) {
                std::printf("下列名称或编号按本系统的规则会与另一个相同，已改名（共 %lld 个）：\n", static_cast<long long>(renamed.size()));
                for (const QString& line : renamed)
                    std::printf("%s\n", qUtf8Printable(line));
            }
            return 0;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(OneLine(e)));
        return 1;
    }
    return usage();
}
