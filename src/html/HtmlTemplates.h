#pragma once
// The shop's description templates: the list HTML模板 in the reference file and one file per template
// in the template folder, named after the template's title. A title becomes a file name only when it
// cannot name a file outside that folder.

#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace html {

// The template folder of the app dir, and the working copy of the per-item editor in it.
QString TemplateFolder();
QString WorkingCopyPath();

// True when the title can name a template file: not empty, no path separator, "..", control character
// or any of \/:*?"<>|, and not the working copy's name.
bool IsValidTemplateTitle(const QString& title);
inline const QString InvalidTitleText = QStringLiteral("模板标题不能为空，也不能含有 \\ / : * ? \" < > | 或 \"..\"。");

// The file of a template title (folder + title + ".htm"); empty for a title that is not valid.
QString TemplatePath(const QString& title);

// The titles in the list's own order.
QStringList TemplateTitles(Db& ref);
// The file of a listed template (its 文件名 inside the template folder); empty when the title is not
// listed, its file name would leave the folder, or the file does not exist.
QString ListedTemplateFile(Db& ref, const QString& title);

// Writes the text as the template's file (replacing it) and lists the title unless it is listed
// already. The title must be valid (AppError otherwise). Needs the template right.
void CreateTemplate(Db& ref, const Session& session, const QString& title, const QString& text);
// Copies the chosen file over the template's file and lists the title unless it is listed already.
// AppError when the title is not valid, the file does not exist or cannot be copied.
void ImportTemplate(Db& ref, const Session& session, const QString& title, const QString& sourceFile);
// Removes the template's file and every row of the title (exactly that title). Needs the template right.
void DeleteTemplate(Db& ref, const Session& session, const QString& title);

// The address "寄存图片" opens (config.ini [Web] PictureHost); empty when not set.
QString PictureHostAddress();

} // namespace html
