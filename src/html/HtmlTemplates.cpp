/*
 * Keeps each description template as a file in the template folder and a row of HTML模板 in the
 * reference database. Creating and importing check the right, turn the title into a path, put the
 * file in place and only then list it, so a title whose file could not be written is not added.
 * Deleting goes in the same order, file first and rows after. Reading starts from the list and
 * ends at the folder.
 */
#include "html/HtmlTemplates.h"

#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "html/HtmlMacros.h"
#include "html/HtmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace html {

QString TemplateFolder()
{
    return AppPath(u"template"_s);
}

QString WorkingCopyPath()
{
    return QDir(TemplateFolder()).filePath(u"temp.htm"_s);
}

bool IsValidTemplateTitle(const QString& title)
{
    // Two dots are refused anywhere, so "a..b" is turned down as well as "..".
    if (title.isEmpty() || title.contains(u".."_s))
        return false;
    for (const QChar c : title)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || u"\\/:*?\"<>|"_s.contains(c))
            return false;
    // The per-item editor's working copy lives beside the templates; a template of that name would be
    // overwritten by every item opened in the catalogue.
    return title.compare(u"temp"_s, Qt::CaseInsensitive) != 0;
}

QString TemplatePath(const QString& title)
{
    // The empty path is the sign of a title that is not valid: CheckedPath turns it into an
    // AppError, DeleteTemplate passes over the file.
    return IsValidTemplateTitle(title) ? QDir(TemplateFolder()).filePath(title + u".htm"_s) : QString();
}

QStringList TemplateTitles(Db& ref)
{
    QStringList titles;
    QSqlQuery q = ref.exec(u"SELECT 标题 FROM HTML模板 ORDER BY id"_s);
    while (q.next())
        titles.append(q.value(0).toString());
    return titles;
}

QString ListedTemplateFile(Db& ref, const QString& title)
{
    if (title.isEmpty())
        return {};
    const QVariant name =
        ref.scalar(u"SELECT 文件名 FROM HTML模板 WHERE "_s + ref.dialect().caseSensitiveEquals(u"标题"_s) + u" ORDER BY id LIMIT 1"_s, {title});
    const QString file = name.toString();
    // The stored name need not match the title, so it is checked for itself: "sub/a.htm" gives no
    // file.
    if (file.isEmpty() || file.contains(u".."_s) || file.contains(u'/') || file.contains(u'\\'))
        return {};
    const QString path = QDir(TemplateFolder()).filePath(file);
    return QFileInfo(path).isFile() ? path : QString();
}

namespace {

QString CheckedPath(const QString& title)
{
    const QString path = TemplatePath(title);
    if (path.isEmpty())
        throw AppError(InvalidTitleText);
    return path;
}

// A row already there is left alone, its 文件名 included. Only the bare file name is stored;
// ListedTemplateFile joins it to the folder again.
void ListTitle(Db& ref, const QString& title, const QString& path)
{
    Transaction tx(ref);
    if (!ref.exists(u"SELECT 1 FROM HTML模板 WHERE "_s + ref.dialect().caseSensitiveEquals(u"标题"_s), {title}))
        ref.insert(u"HTML模板"_s, u"INSERT INTO HTML模板 (标题, 文件名) VALUES (?, ?)"_s, {title, QFileInfo(path).fileName()});
    tx.commit();
}

} // namespace

void CreateTemplate(Db& ref, const Session& session, const QString& title, const QString& text)
{
    RequireRight(session, rights::EditTemplates);
    const QString path = CheckedPath(title);
    // WriteHtmlFile creates no folders, so the folder must exist before it.
    QDir().mkpath(TemplateFolder());
    WriteHtmlFile(path, text.isEmpty() ? text : WithLineEnds(text));
    ListTitle(ref, title, path);
}

void ImportTemplate(Db& ref, const Session& session, const QString& title, const QString& sourceFile)
{
    RequireRight(session, rights::EditTemplates);
    const QString path = CheckedPath(title);
    if (!QFileInfo(sourceFile).isFile())
        throw AppError(u"文件不存在：%1"_s.arg(QDir::toNativeSeparators(sourceFile)));
    // Importing a template's own file only lists it. A target that does not exist yet has an empty
    // canonical path, which never equals that of the existing source.
    if (QFileInfo(sourceFile).canonicalFilePath() != QFileInfo(path).canonicalFilePath()) {
        QDir().mkpath(TemplateFolder());
        // Copied beside its final name first, so a failed copy leaves the old template as it was.
        const QString side = path + u".new"_s;
        // QFile::copy does not overwrite, so a leftover side file would make the copy fail.
        QFile::remove(side);
        if (!QFile::copy(sourceFile, side)) {
            QFile::remove(side);
            throw AppError(u"无法复制文件：%1"_s.arg(QDir::toNativeSeparators(sourceFile)));
        }
        // The copy takes over the source's permissions; a read-only source would leave a read-only
        // template.
        QFile::setPermissions(side, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        // Renamed over the old one in a single step: at any moment one whole template is there.
        if (std::rename(QFile::encodeName(side).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(side);
            throw AppError(u"无法写入文件：%1"_s.arg(QDir::toNativeSeparators(path)));
        }
    }
    ListTitle(ref, title, path);
}

void DeleteTemplate(Db& ref, const Session& session, const QString& title)
{
    RequireRight(session, rights::EditTemplates);
    const QString path = TemplatePath(title);
    // A file already gone is no error: the rows are still removed.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path))
        throw AppError(u"无法删除文件：%1"_s.arg(QDir::toNativeSeparators(path)));
    Transaction tx(ref);
    ref.exec(u"DELETE FROM HTML模板 WHERE "_s + ref.dialect().caseSensitiveEquals(u"标题"_s), {title});
    tx.commit();
}

QString PictureHostAddress()
{
    // Read anew at each call, so a changed setting counts without a restart.
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    return config.value(u"Web"_s, u"PictureHost"_s).trimmed();
}

} // namespace html
