/*
 * Keeps string values in an INI file and hands out the registry in use. Each read or write loads
 * the file afresh, so nothing is cached between calls and a saved value is seen by the next read.
 */
#include "common/Registry.h"

#include "common/IniFile.h"
#include "common/OwnerFile.h"
#include "data/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

IniRegistry::IniRegistry(QString file) : m_file(std::move(file)) {}

QString IniRegistry::DefaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"Brimwell/registry.ini"_s);
}

void IniRegistry::writeString(const QString& keyPath, const QString& name, const QString& value)
{
    // Every start writes here: a write killed between its side file and the rename is cleared then.
    RemoveStaleSideFiles(m_file);
    IniFile ini(m_file);
    ini.load();
    // Stops at the first failure: the value is set in memory, the folder made, and only then the
    // file saved.
    if (!ini.setValue(keyPath, name, value) || !QDir().mkpath(QFileInfo(m_file).absolutePath()) || !ini.save())
        throw AppError(u"无法写入注册表文件：%1"_s.arg(QDir::toNativeSeparators(m_file)));
}

std::optional<QString> IniRegistry::readString(const QString& keyPath, const QString& name) const
{
    IniFile ini(m_file);
    if (!ini.load() || !ini.contains(keyPath, name))
        return std::nullopt;
    return ini.value(keyPath, name);
}

bool IniRegistry::keyExists(const QString& keyPath) const
{
    IniFile ini(m_file);
    if (!ini.load())
        return false;
    // Whole section names are compared, so the mere parent of a stored path does not match it.
    for (const QString& s : ini.sections())
        if (s.compare(keyPath, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {
Registry* installed = nullptr;
}

void InstallRegistry(Registry* registry) { installed = registry; }

Registry& CurrentRegistry()
{
    static IniRegistry fallback;
    // Tested at every call, so installing nullptr returns callers to the fallback.
    return installed ? *installed : fallback;
}
