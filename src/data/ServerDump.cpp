#include "data/ServerDump.h"

#include "data/DbError.h"
#include "data/Schema.h"
#include "data/ServerDb.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>


using namespace Qt::Literals::StringLiterals;

namespace server {

namespace {

// Runs one of PostgreSQL's programs with its arguments (no shell), stopping it when cancel is set.
// The exit code, or -1 when it could not run or was stopped; what it wrote to stderr in *errors.
int run(const QString& program, const QStringList& args, const std::atomic<bool>* cancel, QString* errors,
        QByteArray* output = nullptr)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted()) {
        if (errors)
            *errors = u"%1: %2"_s.arg(program, p.errorString());
        return -1;
    }
    QByteArray out;
    while (!p.waitForFinished(100)) {
        out += p.readAllStandardOutput();
        if (cancel && cancel->load()) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
    }
    out += p.readAllStandardOutput();
    if (output)
        *output = out;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

CopyResult Dump(const QString& uri, const QString& target, const CopyOptions& options)
{
    const QString temp = target + CopySideSuffixes().first();
    if (!StartCopyFile(target))
        return DropCopy(target);
    try {
        ParseAddress(uri);
    } catch (const std::exception&) {
        return DropCopy(target);
    }
    QString errors;
    // The address goes as one argument: nothing in it reaches a shell.
    const int code = run(u"pg_dump"_s, {u"--format=custom"_s, u"--no-owner"_s, u"--no-privileges"_s,
                                        u"--file="_s + temp, u"--dbname="_s + uri.trimmed()},
                         options.cancel, &errors);
    if (code != 0)
        return DropCopy(target, errors.contains(u"No space left"_s) ? CopyResult::DiskFull : CopyResult::Failed);
    return FinishCopy(target, options);
}

bool IsDumpFile(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

QString CheckDump(const QString& file, const std::atomic<bool>* cancel)
{
    if (!QFileInfo(file).isFile())
        return u"文件不存在"_s;
    if (!IsDumpFile(file))
        return u"not a dump of the books"_s;
    QString errors;
    QByteArray contents;
    const int code = run(u"pg_restore"_s, {u"--list"_s, file}, cancel, &errors, &contents);
    if (cancel && cancel->load())
        return CheckCancelled();
    if (code != 0)
        return errors.isEmpty() ? u"pg_restore --list"_s : errors;
    // A line of the list names a table's data as "TABLE DATA <schema> <name> <owner>".
    QSet<QString> tables;
    for (const QByteArray& line : contents.split('\n')) {
        const QStringList words = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
        const qsizetype at = words.indexOf(u"DATA"_s);
        if (at > 0 && words[at - 1] == u"TABLE"_s && words.size() > at + 2)
            tables.insert(words[at + 2].toCaseFolded());
    }
    QStringList missing;
    // Books of an earlier build lack the tables added since; they are made when the books are opened.
    for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main))
        if (!tables.contains(t->name.toCaseFolded()) && !schema::LaterTables().contains(t->name))
            missing.append(t->name);
    return missing.isEmpty() ? QString() : u"缺少数据表：%1"_s.arg(missing.join(u"、"_s));
}

QString Restore(const QString& uri, const QString& file)
{
    const QString found = CheckDump(file);
    if (!found.isEmpty())
        return found;
    QString errors;
    const int code = run(u"pg_restore"_s, {u"--clean"_s, u"--if-exists"_s, u"--single-transaction"_s,
                                           u"--exit-on-error"_s, u"--no-owner"_s, u"--no-privileges"_s,
                                           u"--dbname="_s + uri.trimmed(), file},
                         nullptr, &errors);
    if (code != 0)
        return errors.isEmpty() ? u"pg_restore"_s : errors;
    // The dump carries no rights: the free query's role gets its own again. The books are back either
    // way; without them the free query says the server is not set up.
    try {
        if (ReaderRoleExists(uri))
            GrantReader(uri);
    } catch (const DbError&) {
    }
    return {};
}

} // namespace server
