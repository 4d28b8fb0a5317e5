#include "app/StartupConfig.h"

#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Msg.h"
#include "common/Registry.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

bool HasStartupConfig(const QString& appDir) { return isFile(QDir(appDir).filePath(u"config.ini"_s)); }

void LoadStartupConfig(const QString& appDir, const QString& programFile)
{
    Msg::SetTitle(QString::fromUtf16(StartupTitle));

    AppDir = QDir::cleanPath(appDir); // no trailing separator, except for the root itself
    const QString localDb = AppPath(u"db17.mdb"_s);

    // Permissions of existing files are the owner's business and are never changed here: a data file
    // that cannot be written is reported when it is opened, a config.ini when it is saved.
    const QString configPath = AppPath(u"config.ini"_s);
    if (!HasStartupConfig(AppDir)) {
        Msg::info(u"配置文件不存在！"_s);
        RequestEnd();
    }

    IniFile config(configPath);
    config.load();
    const int flag = config.intValue(u"DateMode"_s, u"Flag"_s, 0);
    const bool network = flag != 0;
    QString serverAddress;
    if (!network) {
        DbPath = localDb;
    } else {
        DbPath = config.value(u"DateMode"_s, u"Path"_s);
        // A server address instead of a shared file: reachable and holding a shop's tables, or the
        // same messages as a missing file. A server that answers and refuses the books (another way of
        // folding letters, no shop's tables there) is no missing file: the operator is told its
        // refusal as quorvel-server words it, and local mode is not offered, which would only open an
        // empty data file at the next start.
        bool reached = isFile(DbPath);
        bool refused = false;
        if (server::IsServerAddress(DbPath)) {
            serverAddress = DbPath.trimmed();
            try {
                Db probe({{}, false, serverAddress}, u"startup-probe"_s);
                reached = true;
            } catch (const server::ServerUnreachable& e) {
                std::fprintf(stderr, "%s\n", e.what());
            } catch (const DbError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                Msg::info(OneLine(e));
                refused = true;
            }
        } else if (reached) {
            // SQLite's own locking is not made for a file that several stations open over a network.
            Msg::info(u"多台电脑共用一个网络共享的数据文件时，数据可能损坏。"
                      "请改用数据库服务器（PostgreSQL），方法见使用说明。"_s);
        }
        if (refused) {
            serverAddress.clear();
            RequestEnd();
        } else if (!reached) {
            serverAddress.clear();
            Msg::info(u"连接数据库失败，请确认服务器正常开启！"_s);
            if (Msg::askOkCancel(u"需要将数据设置成本地运用模式吗？"_s)) {
                config.setIntValue(u"DateMode"_s, u"Flag"_s, 0);
                if (config.save())
                    Msg::info(u"已经设置成本地运用模式"_s);
                else
                    Msg::info(u"无法写入配置文件：%1"_s.arg(QDir::toNativeSeparators(configPath)));
                DbPath = localDb;
            }
            RequestEnd();
        }
    }

    if (!serverAddress.isEmpty())
        ConnStr = {{}, false, serverAddress};
    else
        ConnStr = {DbPath, network && DbPath != localDb};

    RefDbPath = AppPath(u"zip"_s);
    RefConnStr = {RefDbPath, false};
    if (!isFile(RefDbPath)) {
        Msg::info(u"数据文件不存在！"_s);
        RequestEnd();
    }

    SetDataConnections(ConnStr, RefConnStr);

    // Dates are always written through the date-text helpers (data/DateText.h): nothing to set here.

    // Tells a later version where this installation lives; rewritten at every start.
    Registry& registry = CurrentRegistry();
    registry.writeString(RegistryKeyThisVersion, u"Path"_s, programFile);
    registry.writeString(RegistryKeyThisVersion, u"Ver"_s, QString::fromUtf16(AppVersion));
}
