#include "app/AppDir.h"

#include "data/Db.h"
#include "data/DbError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A folder that does not exist yet, or holds nothing at all, is a new app dir.
AppDirChoice chosen(const QString& path)
{
    const QString dir = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(dir);
    const bool fresh = !info.exists()
        || (info.isDir() && QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    return {dir, fresh};
}

} // namespace

AppDirChoice ResolveAppDir(const QStringList& arguments, const QString& programDir)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // An empty value is a missing one (the command line refuses it): never the current folder.
        if (a == u"--appdir"_s && i + 1 < arguments.size() && !arguments[i + 1].isEmpty())
            return chosen(arguments[i + 1]);
        if (a.startsWith(u"--appdir="_s) && a.size() > 9)
            return chosen(a.mid(9));
    }
    const QString env = qEnvironmentVariable("QUORVEL_APPDIR");
    if (!env.isEmpty())
        return chosen(env);
    if (QFileInfo::exists(QDir(programDir).filePath(u"config.ini"_s)))
        return {QDir::cleanPath(programDir), false};
    return chosen(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"Quorvel"_s));
}

QStringList LayOutAppDir(const QString& dir)
{
    QStringList created;
    const QDir root(dir);
    if (!root.mkpath(u"."_s))
        throw AppError(u"无法创建程序目录：%1"_s.arg(QDir::toNativeSeparators(dir)));
    for (const QString& folder : {u"report"_s, u"template"_s})
        if (!root.mkpath(folder))
            throw AppError(u"无法创建目录：%1"_s.arg(QDir::toNativeSeparators(root.filePath(folder))));

    // The files a fresh app dir holds travel inside the program.
    const QString source = u":/appdir"_s;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = from.mid(source.size() + 1);
        const QString to = root.filePath(relative);
        if (QFileInfo::exists(to))
            continue;
        root.mkpath(QFileInfo(relative).path());
        if (!QFile::copy(from, to))
            throw AppError(u"无法创建文件：%1"_s.arg(QDir::toNativeSeparators(to)));
        // Copies of resources are read-only; the operator's files must be writable. The settings (and
        // every other file here) are the operator's own: no other user of the machine reads them.
        QFile::setPermissions(to, OwnerOnly);
        created.append(to);
    }

    const struct {
        QString name;
        schema::DbFile kind;
    } dataFiles[] = {{u"db17.mdb"_s, schema::DbFile::Main}, {u"zip"_s, schema::DbFile::Ref}};
    for (const auto& f : dataFiles) {
        const QString path = root.filePath(f.name);
        if (QFileInfo::exists(path))
            continue;
        CreateDataFile(path, f.kind);
        // The books hold the customers' names and addresses.
        QFile::setPermissions(path, OwnerOnly);
        created.append(path);
    }
    return created;
}

QString ExitCopyYieldPath(const QString& dir) { return QDir(dir).filePath(QStringLiteral(".quorvel-yield")); }

std::unique_ptr<SideFileLock> ClaimAppDir(const QString& dir)
{
    auto claim = std::make_unique<SideFileLock>(QDir(dir).filePath(QStringLiteral(".quorvel-running")));
    if (!claim->lock(SideFileLock::Mode::Exclusive)) {
        if (claim->refused())
            throw AppError(SideFileRefusedText(claim->path()));
        return nullptr;
    }
    return claim;
}
