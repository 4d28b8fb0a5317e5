/*
 * Turns a TemplateDocument into a filled report and shows it. PrepareDocument picks one of the
 * seven reports by number, loads its template from the report folder, then binds rows and sets
 * memo texts; Print does the same and opens the preview on the result.
 */
#include "reports/TForm_PackageBill.h"

#include "common/Globals.h"
#include "data/DbError.h"
#include "reports/TForm_Preview.h"
#include "reports/TemplateSources.h"

#include <QDir>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

QString ReportFilePath(const QString& fileName)
{
    // "." and ".." hold no separator but would name the folder itself or its parent, so they are
    // refused too.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"."_s
        || fileName == u".."_s)
        throw AppError(u"报表模板文件名无效：%1"_s.arg(fileName));
    return QDir(AppPath(u"report"_s)).filePath(fileName);
}

TForm_PackageBill::TForm_PackageBill(QObject* owner)
    : QObject(owner)
{
    setObjectName(u"Form_PackageBill"_s);
}

TForm_PackageBill::~TForm_PackageBill() = default;

report::Report& TForm_PackageBill::Report(int number)
{
    switch (number) {
    case 1:
        return frReport1;
    case 2:
        return frReport2;
    case 3:
        return frReport3;
    case 4:
        return frReport4;
    case 5:
        return frReport5;
    case 6:
        return frReport6;
    case 7:
        return frReport7;
    default:
        throw AppError(u"报表对象 frReport%1 不存在"_s.arg(number));
    }
}

QStringList TForm_PackageBill::DataSetNames(int number)
{
    return templates::DataSetNames(number);
}

report::Report& TForm_PackageBill::PrepareDocument(int number, const TemplateDocument& document)
{
    report::Report& r = Report(number);
    // Every print reads the file again, so an edited template is used by the very next print.
    r.load(ReportFilePath(document.templateFile));
    // A report object can be filled more than once, so earlier rows are dropped before binding; a
    // document without rows must not show the former ones.
    r.clearData();
    const QStringList names = DataSetNames(number);
    if (document.rows)
        r.bind(names.first(), *document.rows);
    // Goods lines are bound only where the report has a second data source name; otherwise they
    // are ignored.
    if (document.detail && names.size() > 1)
        r.bind(names[1], *document.detail);
    for (const auto& [name, text] : document.memos)
        r.setText(name, text);
    return r;
}

void TForm_PackageBill::Print(int number, const TemplateDocument& document)
{
    report::Report& r = PrepareDocument(number, document);
    ShowPreview(r, qobject_cast<QWidget*>(parent()));
}
