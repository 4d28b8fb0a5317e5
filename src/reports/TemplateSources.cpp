#include "reports/TemplateSources.h"

#include "data/Schema.h"
#include "reports/PrintScope.h"
#include "reports/Waybill.h"
#include "reports/engine/Report.h"

using namespace Qt::Literals::StringLiterals;

namespace templates {

namespace {

// The printers read whole rows of their table (SELECT *): the fields are the table's columns.
QStringList ColumnsOf(const QString& table)
{
    QStringList names;
    if (const schema::Table* t = schema::FindTable(table))
        for (const schema::Column& c : t->visibleColumns())
            names << c.name;
    return names;
}

// The rows of the send-goods sheet name their columns without the table.
QStringList SendGoodsFields()
{
    QStringList names;
    for (const QString& column : reports::SendGoodsColumns())
        names << column.section(u'.', -1);
    return names;
}

// A document of the holder: its report object's first data source reads `table`; its printer fills
// `memos`.
TemplateKind Document(const QString& caption, const QString& file, int report, const QString& table,
    const QStringList& memos = {})
{
    return { caption, file, { { DataSetNames(report).first(), ColumnsOf(table) } }, memos };
}

bool IsMemo(const report::ReportObject& o)
{
    return o.name.startsWith(u"Memo_"_s, Qt::CaseInsensitive);
}

bool Reads(const report::ReportObject& o)
{
    return (o.type == report::ObjectType::Text || o.type == report::ObjectType::Barcode) && !o.literal && !IsMemo(o);
}

// The sources the template's bands bind that the kind gives: an unqualified field is looked up in them.
// When the bands bind none of them (a band naming a wrong source is named itself), every source of the
// kind, so that one wrong source does not mark every field of the template as well.
QList<const SourceFields*> BoundSources(const report::ReportTemplate& t, const TemplateKind& kind)
{
    QList<const SourceFields*> bound;
    for (const report::Band& b : t.bands)
        if (const SourceFields* s = b.dataSource.isEmpty() ? nullptr : kind.source(b.dataSource); s && !bound.contains(s))
            bound.append(s);
    if (bound.isEmpty())
        for (const SourceFields& s : kind.sources)
            bound.append(&s);
    return bound;
}

// The unknown fields of one text, as named in the list.
QStringList UnknownFieldsOf(const QString& text, const QList<const SourceFields*>& bound, const TemplateKind& kind)
{
    QStringList unknown;
    for (const report::FieldRef& ref : report::FieldReferences(text)) {
        bool known = false;
        if (!ref.source.isEmpty()) {
            const SourceFields* s = kind.source(ref.source);
            known = s && s->fields.contains(ref.column, Qt::CaseInsensitive);
        } else {
            for (const SourceFields* s : bound)
                known = known || s->fields.contains(ref.column, Qt::CaseInsensitive);
        }
        if (!known)
            unknown << u"字段 %1"_s.arg(ref.source.isEmpty() ? ref.column : ref.source + u'.' + ref.column);
    }
    return unknown;
}

} // namespace

QStringList DataSetNames(int report)
{
    switch (report) {
    case 6:
        return { u"frDBDataSet6"_s, u"frDBDataSet7"_s };
    case 7:
        return { u"frDBDataSet8"_s };
    default:
        return { u"frDBDataSet%1"_s.arg(report) };
    }
}

const SourceFields* TemplateKind::source(const QString& name) const
{
    for (const SourceFields& s : sources)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const QList<TemplateKind>& TemplateKinds()
{
    // The documents of the holder, as its printers bind them (TForm_PackageBill.h).
    static const QList<TemplateKind> kinds = [] {
        // The bills' Memo_… objects, in the order their printers fill them.
        const QStringList stockOut { u"Memo_ID"_s, u"Memo_Man"_s, u"Memo_Cause"_s, u"Memo_Date"_s,
            u"Memo_pri_date"_s, u"Memo_sum"_s };
        QStringList stockIn = stockOut;
        stockIn.insert(stockIn.size() - 1, u"Memo_Provider"_s);
        QList<TemplateKind> k {
            Document(u"入库单"_s, u"billin1.frf"_s, 1, u"入库单"_s, stockIn),
            Document(u"出库单（库存）"_s, u"billout.frf"_s, 2, u"出库单"_s, stockOut),
            Document(u"出库单"_s, u"billout1.frf"_s, 3, u"货品列表"_s, stockOut),
            Document(u"现款销售单"_s, u"sellbill.frf"_s, 4, u"货品列表"_s,
                { u"Memo_OperationNo"_s, u"Memo_Date"_s, u"Memo_WM"_s, u"Memo_XM"_s, u"Memo_SKFS"_s,
                    u"Memo_HJYS"_s, u"Memo_SS"_s }),
            Document(u"采购单"_s, u"order.frf"_s, 5, u"采购单"_s,
                { u"Memo_ID"_s, u"Memo_Operator"_s, u"Memo_Date"_s, u"Memo_pridate"_s, u"Memo_sum"_s }),
            { u"发货单"_s, u"SndGood1.frf"_s,
                { { DataSetNames(6)[0], SendGoodsFields() },
                    { DataSetNames(6)[1], ColumnsOf(u"货品列表"_s) } },
                { u"Memo_Date"_s } },
            Document(u"记事"_s, u"notes.frf"_s, 7, u"记事本"_s, { u"Memo_author"_s, u"Memo_date"_s }),
            // The goods labels go through frReport1 with the columns of the label table.
            Document(u"货品标签1"_s, u"barcode.frf"_s, 1, u"条码"_s),
            Document(u"货品标签2"_s, u"_barcode.frf"_s, 1, u"条码"_s),
        };
        // A waybill binds no rows: everything on it comes through its memos.
        k.append({ u"快递单"_s, {}, {}, waybill::MemoNames() });
        return k;
    }();
    return kinds;
}

const TemplateKind& KindOfTemplateFile(const QString& fileName)
{
    const QList<TemplateKind>& kinds = TemplateKinds();
    for (const TemplateKind& k : kinds)
        if (!k.file.isEmpty() && k.file.compare(fileName, Qt::CaseInsensitive) == 0)
            return k;
    return kinds.last();
}

const QStringList& MemoNames(const QString& templateFile)
{
    return KindOfTemplateFile(templateFile).memos;
}

QList<std::pair<QString, QString>> MemoTexts(const QString& templateFile, const QStringList& texts)
{
    const QStringList& names = MemoNames(templateFile);
    Q_ASSERT_X(names.size() == texts.size(), "MemoTexts", qPrintable(templateFile));
    QList<std::pair<QString, QString>> memos;
    for (qsizetype i = 0; i < names.size() && i < texts.size(); ++i)
        memos.append({ names[i], texts[i] });
    return memos;
}

QStringList UnknownNames(const report::ReportTemplate& t, const TemplateKind& kind)
{
    QStringList unknown;
    const auto add = [&unknown](const QStringList& names) {
        for (const QString& n : names)
            if (!unknown.contains(n))
                unknown.append(n);
    };
    const QList<const SourceFields*> bound = BoundSources(t, kind);
    for (const report::Band& b : t.bands) {
        if (!b.dataSource.isEmpty() && !kind.source(b.dataSource))
            add({ u"数据源 %1"_s.arg(b.dataSource) });
        for (const report::ReportObject& o : b.objects)
            if (Reads(o))
                add(UnknownFieldsOf(o.text, bound, kind));
    }
    return unknown;
}

bool ReadsUnknownField(const report::ReportTemplate& t, const report::ReportObject& o, const TemplateKind& kind)
{
    return Reads(o) && !UnknownFieldsOf(o.text, BoundSources(t, kind), kind).isEmpty();
}

} // namespace templates
