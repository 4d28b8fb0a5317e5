#include "common/OwnerFile.h"

#include "data/Backup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

OwnerFile::OwnerFile(const QString& target)
    : QTemporaryFile(target + u".XXXXXX"_s)
    , m_target(target)
{
}

bool OwnerFile::open()
{
    // Made new (never opened through something planted at its name), mode 0600 before any byte.
    if (!QTemporaryFile::open() || !setPermissions(ReadOwner | WriteOwner))
        return false;
    unsetError();
    return true;
}

bool OwnerFile::commit()
{
    if (fileName().isEmpty() || !exists())
        return false;
    bool ok = true;
    if (isOpen()) {
        ok = flush() && error() == NoError;
        close();
    }
    // The bytes reach the disk before the name does: after a power cut there is the old file or the
    // new one. POSIX rename replaces whatever is at the target name, a link included, in one step.
    ok = ok && setPermissions(ReadOwner | WriteOwner) && SyncToDisk(fileName(), false)
        && std::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(m_target).constData()) == 0;
    if (ok)
        setAutoRemove(false);
    else
        remove();
    return ok;
}

bool WriteOwnerFile(const QString& path, const QByteArray& bytes)
{
    OwnerFile file(path);
    return file.open() && file.write(bytes) == bytes.size() && file.commit();
}

void RemoveStaleSideFiles(const QString& target)
{
    const QFileInfo info(target);
    // The side file's name: the target's and six letters or digits (QTemporaryFile's XXXXXX).
    const QRegularExpression side(u"^"_s + QRegularExpression::escape(info.fileName()) + u"\\.[A-Za-z0-9]{6}$"_s);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& f : QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (side.match(f.fileName()).hasMatch() && f.lastModified().toUTC() < before)
            QFile::remove(f.filePath());
}
