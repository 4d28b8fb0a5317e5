#pragma once
// What the program gives each kind of template: the data sources the printer binds, with their
// fields, and the Memo_… objects it fills. The designer offers these names and marks every other name
// a template reads, since a name the printer does not give prints blank. The printers take their
// Memo_… names from here (MemoTexts), so the designer offers exactly what they fill.

#include "reports/engine/ReportTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace templates {

// The data source names the holder's report object `report` (frReport1 …) binds: frDBDataSet<report>,
// report 6 also frDBDataSet7 for the goods lines, report 7 frDBDataSet8.
QStringList DataSetNames(int report);

struct SourceFields {
    QString name; // frDBDataSet1 …
    QStringList fields;
};

struct TemplateKind {
    QString caption; // "出库单"
    QString file; // "billout1.frf"; empty for the waybill templates, whatever their file is called
    QList<SourceFields> sources;
    QStringList memos;

    const SourceFields* source(const QString& name) const;
};

// Every kind the program prints, the waybill last.
const QList<TemplateKind>& TemplateKinds();
// The kind printed from a template file (its name, in the report folder); every other file is a
// waybill template.
const TemplateKind& KindOfTemplateFile(const QString& fileName);

// The Memo_… objects the printer of a template file (its name, in the report folder) fills, in the
// order it fills them.
const QStringList& MemoNames(const QString& templateFile);
// The printer's Memo_… objects of the template file, each with its text; texts come in the order of
// MemoNames, one for each.
QList<std::pair<QString, QString>> MemoTexts(const QString& templateFile, const QStringList& texts);

// The names a template reads that the kind does not give: a band's data source ("数据源 X") and the
// fields of its texts ("字段 X" or "字段 源.X"), each once, in page order. Memo_… objects are left out:
// their text is replaced before printing.
QStringList UnknownNames(const report::ReportTemplate& t, const TemplateKind& kind);
// Whether one object of the template reads a field the kind does not give.
bool ReadsUnknownField(const report::ReportTemplate& t, const report::ReportObject& o, const TemplateKind& kind);

} // namespace templates
