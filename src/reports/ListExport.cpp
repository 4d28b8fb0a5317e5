/*
 * Writes lists to xlsx or HTML files from three kinds of source: an SQL statement, a list model
 * backed by SQL, and a plain item model. Each source sits behind ExportRows, which names its
 * fields, tells their cell kinds and hands over its rows one at a time as texts. Both writers put
 * out a header, then let Walk pull the rows, insert the running number and pass each finished line
 * on, so the whole list is not gathered in memory here. A table of specifications gives each
 * window its file names, title and columns.
 */
#include "reports/ListExport.h"

#include <QAbstractItemModel>

#include "common/OwnerFile.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "reports/engine/SheetWriter.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringEncoder>


using namespace Qt::Literals::StringLiterals;

namespace listexport {

namespace {

// A field as an identifier in a statement: the names come from the code and the schema, and some of
// them ("QQ/MSN") are not plain words.
QString QuotedField(const QString& field) { return u'"' + QString(field).replace(u'"', u"\"\""_s) + u'"'; }

// The result has one kind per field in the order asked, which lets the writer use it by column
// index. The lookup is passed in because the two SQL sources find a field's type differently.
QList<report::CellKind> KindsOf(const QStringList& fields,
                                const std::function<schema::ColType(const QString&)>& typeOf)
{
    QList<report::CellKind> kinds;
    for (const QString& f : fields)
        kinds << report::CellKindOf(typeOf(f));
    return kinds;
}

// Reads a statement front to back, the texts of the fields asked; fields the statement does not hold
// give empty texts.
void ReadQuery(QSqlQuery& q, const QStringList& fields, const std::function<schema::ColType(const QString&)>& typeOf,
               const std::function<void(const QStringList&)>& row)
{
    const QSqlRecord record = q.record();
    QList<int> at;
    QList<schema::ColType> types;
    for (const QString& f : fields) {
        // Positions and types are looked up once, before the first row. QSqlRecord ignores case in
        // names, so QQ still finds a column the server returned as qq; a missing field gives -1
        // and later an empty text.
        at << record.indexOf(f);
        types << typeOf(f);
    }
    QStringList texts;
    while (q.next()) {
        // The same list is refilled for each row, so a receiver that wants to keep the values has
        // to copy them before it returns.
        texts.clear();
        for (qsizetype i = 0; i < fields.size(); ++i)
            texts << (at[i] < 0 ? QString() : CellText(q.value(at[i]), types[i]));
        row(texts);
    }
    // A row that fails to be read ends the loop like the last one would: a short file must not pass
    // for the whole list.
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(u"数据库操作失败。"_s, q.lastError().text());
}

// Rows of a statement that is run anew for counting, for the field names and for reading, so the
// count can differ from the rows read if the data changes in between. The database is held by
// reference and must outlive this object. Without a describing table the statement's own names are
// used and the fields are read as text.
class QueryRowsImpl final : public ExportRows {
public:
    QueryRowsImpl(Db& db, QString select, QVariantList params, const QString& table)
        : m_db(db), m_select(std::move(select)), m_params(std::move(params)), m_table(schema::FindTable(table))
    {
    }

    int count() override
    {
        // A server wants a name for the subquery.
        return m_db.scalar(u"SELECT count(*) FROM ("_s + m_select + u") AS listed"_s, m_params).toInt();
    }

    QStringList fields() override
    {
        // The statement's own columns, also when it has no row; a table's hidden row identity is no
        // field of the operator's.
        QSqlQuery q = m_db.exec(u"SELECT * FROM ("_s + m_select + u") AS listed WHERE 1 = 0"_s, m_params);
        const QSqlRecord record = q.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i) {
            // A server gives Latin names in lower case (QQ reads as qq): the schema's name is shown.
            const schema::Column* c = nullptr;
            if (m_table)
                for (const schema::Column& column : m_table->columns)
                    if (column.name.compare(record.fieldName(i), Qt::CaseInsensitive) == 0)
                        c = &column;
            // A column the schema does not know, such as a computed one, is kept under the name
            // the statement gives it; the hidden test can apply to schema columns alone.
            if (!(c && c->hidden()))
                names << (c ? c->name : record.fieldName(i));
        }
        return names;
    }

    void read(const QStringList& fields, const std::function<void(const QStringList&)>& row) override
    {
        QSqlQuery q = m_db.exec(m_select, m_params);
        ReadQuery(q, fields, [this](const QString& f) { return typeOf(f); }, row);
    }

    QList<report::CellKind> kinds(const QStringList& fields) override
    {
        return KindsOf(fields, [this](const QString& f) { return typeOf(f); });
    }

private:
    // A field without a schema entry counts as text, so an amount in it is written as the database
    // returns it, without being brought to two decimals.
    schema::ColType typeOf(const QString& field) const
    {
        const schema::Column* c = m_table ? m_table->column(field) : nullptr;
        return c ? c->type : schema::ColType::Text;
    }

    Db& m_db;
    QString m_select;
    QVariantList m_params;
    const schema::Table* m_table;
};

// Rows of a list model, read through a query of their own with just the fields asked for. The
// model is held by reference and must outlive this object. The describing table is optional and
// serves fields that are not among the model's columns.
class ModelRowsImpl final : public ExportRows {
public:
    ModelRowsImpl(const SqlListModel& model, const QString& describingTable)
        : m_model(model), m_table(describingTable.isEmpty() ? nullptr : schema::FindTable(describingTable))
    {
    }

    int count() override { return m_model.totalCount(); }

    QStringList fields() override
    {
        QStringList names;
        for (const ListColumn& c : m_model.columns())
            names << c.field;
        return names;
    }

    void read(const QStringList& fields, const std::function<void(const QStringList&)>& row) override
    {
        QStringList quoted;
        QStringList wanted; // the fields that are asked for and can be read
        for (const QString& f : fields)
            if (f != QStringView(RunningNumber) && !f.isEmpty() && !wanted.contains(f)) {
                // A field asked for twice is selected once: A, B, A selects A and B, and ReadQuery
                // then finds both A at the same position. The running number is left out because
                // Walk counts it.
                wanted << f;
                // The alias repeats the plain name, so the result column can be found again under
                // the name that was asked for, even where the model selects an expression for it.
                quoted << QuotedField(f) + u" AS "_s + QuotedField(f);
            }
        QSqlQuery q = m_model.selectAll(quoted);
        // The full list goes in here, not the reduced one, so the texts keep the positions of the
        // columns asked for. Skipped fields come back as empty texts.
        ReadQuery(q, fields, [this](const QString& f) { return typeOf(f); }, row);
    }

    QList<report::CellKind> kinds(const QStringList& fields) override
    {
        return KindsOf(fields, [this](const QString& f) { return typeOf(f); });
    }

private:
    schema::ColType typeOf(const QString& field) const
    {
        // The grid's own type comes first, so a column is exported by the type the list gives it
        // even if the table describes a field of the same name differently.
        for (const ListColumn& c : m_model.columns())
            if (c.field == field)
                return c.type;
        // A field the grid does not show reads as its table describes it.
        const schema::Column* c = m_table ? m_table->column(field) : nullptr;
        return c ? c->type : schema::ColType::Text;
    }

    const SqlListModel& m_model;
    const schema::Table* m_table;
};

// Rows of an item model, taken as the view would display them. The header texts serve as field
// names, so they need to be distinct: a lookup by name stops at the first match. The model is held
// by reference and must outlive this object.
class ItemModelRowsImpl final : public ExportRows {
public:
    explicit ItemModelRowsImpl(const QAbstractItemModel& model) : m_model(model) {}

    int count() override { return m_model.rowCount(); }

    QStringList fields() override
    {
        QStringList names;
        for (int c = 0; c < m_model.columnCount(); ++c)
            names << m_model.headerData(c, Qt::Horizontal).toString();
        return names;
    }

    void read(const QStringList& fields, const std::function<void(const QStringList&)>& row) override
    {
        const QStringList names = this->fields();
        QList<int> columns;
        // Headers are resolved to column numbers once, before the rows are walked; a name without
        // a match becomes -1 and gives an empty cell in each row.
        for (const QString& f : fields)
            columns << int(names.indexOf(f));
        QStringList cells;
        for (int r = 0; r < m_model.rowCount(); ++r) {
            cells.clear();
            // The display text is taken as it is. It does not pass through CellText, so the model
            // itself has to have formatted amounts and yes/no values.
            for (int c : columns)
                cells << (c < 0 ? QString() : m_model.index(r, c).data().toString());
            row(cells);
        }
    }

    // A column the model's header does not describe holds numbers when its first value is one.
    QList<report::CellKind> kinds(const QStringList& fields) override
    {
        const QStringList names = this->fields();
        QList<report::CellKind> k;
        for (const QString& f : fields) {
            const int c = int(names.indexOf(f));
            if (const QVariant said = m_model.headerData(c, Qt::Horizontal, CellKindRole); c >= 0 && said.isValid()) {
                k << report::CellKind(said.toInt());
                continue;
            }
            // An empty model or an unknown field leaves the value invalid, which falls through to
            // Text below.
            const QVariant v = c < 0 || m_model.rowCount() == 0 ? QVariant() : m_model.index(0, c).data();
            // What counts is the type the model returns, not how the text looks: an int 12 makes a
            // number column, a string "12" a text column. Just the first row is looked at, so
            // later rows of another type do not change the result.
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double: k << report::CellKind::Number; break;
            default: k << report::CellKind::Text;
            }
        }
        return k;
    }

private:
    const QAbstractItemModel& m_model;
};

// The dataset's field of each column.
QStringList FieldsOf(const QList<ExportColumn>& columns)
{
    // A column with no field name is read by its header. The customer list's QQ column does name
    // one, since its data is in QQ/MSN.
    QStringList fields;
    for (const ExportColumn& c : columns)
        fields << (c.field.isEmpty() ? c.header : c.field);
    return fields;
}

// The header cells and each record's cells: the running number where asked, the field's text else.
template <typename Emit>
void Walk(const QList<ExportColumn>& columns, ExportRows& rows, const std::function<void()>& step, Emit out)
{
    const QStringList fields = FieldsOf(columns);
    int number = 0;
    QStringList cells;
    // Each row must bring one text per field, in the order of the columns, because the values are
    // picked by column index. The number counts the rows as they arrive, starting at 1, and
    // replaces whatever text the source gave for that field.
    rows.read(fields, [&](const QStringList& values) {
        ++number;
        cells.clear();
        for (qsizetype i = 0; i < columns.size(); ++i)
            cells << (fields[i] == QStringView(RunningNumber) ? QString::number(number) : values[i]);
        out(cells);
        // The callback is optional and runs after the row has been passed on, so it is not called
        // for the header. An exception from it leaves through read and ends the export before the
        // file is finished.
        if (step)
            step();
    });
}

} // namespace

// The statement and its values are copied into the returned object, while the database is merely
// referred to.
std::unique_ptr<ExportRows> QueryRows(Db& db, const QString& select, const QVariantList& params,
                                      const QString& describingTable)
{
    return std::make_unique<QueryRowsImpl>(db, select, params, describingTable);
}

std::unique_ptr<ExportRows> ModelRows(const SqlListModel& model, const QString& describingTable)
{
    return std::make_unique<ModelRowsImpl>(model, describingTable);
}

std::unique_ptr<ExportRows> ItemModelRows(const QAbstractItemModel& model)
{
    return std::make_unique<ItemModelRowsImpl>(model);
}

// Turns a database value into the text of a cell. A null gives an empty text whatever the type, so
// an unset yes/no field reads as neither 是 nor 否. Any non-zero number counts as yes, which covers
// databases that store true as -1 as well as 1.
QString CellText(const QVariant& value, schema::ColType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case schema::ColType::Currency: return Money::fromDb(value).toFixed(2);
    case schema::ColType::Boolean: return value.toInt() != 0 ? u"是"_s : u"否"_s;
    default: return value.toString();
    }
}

// Gives every field the source names a column titled with the field's own name. The width of 80
// matters to the HTML table; WriteXlsx does not use widths.
QList<ExportColumn> AllFieldColumns(ExportRows& rows)
{
    QList<ExportColumn> columns;
    for (const QString& f : rows.fields())
        columns.append({f, f, 80});
    return columns;
}

void WriteXlsx(const QString& path, const QList<ExportColumn>& columns, ExportRows& rows,
               const std::function<void()>& step)
{
    // A list is refused whole rather than written without some of its columns.
    if (columns.size() > report::SheetWriter::maxColumns())
        throw report::CannotWrite(path);
    // The writer is created after the column check, so a list that is too wide is refused before
    // any work on the file starts.
    report::SheetWriter sheet(path);
    QStringList header;
    for (const ExportColumn& c : columns)
        header << c.header;
    sheet.writeRow(header);
    const QStringList fields = FieldsOf(columns);
    // The kinds are asked for with the same field list that Walk builds, so kind and cell share an
    // index. The running number is made up by Walk rather than read, so its kind is set to Number
    // below whatever the source answered.
    QList<report::CellKind> kinds = rows.kinds(fields);
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i] == QStringView(RunningNumber))
            kinds[i] = report::CellKind::Number;
    Walk(columns, rows, step, [&sheet, &kinds](const QStringList& cells) { sheet.writeRow(cells, kinds); });
    // Reached when every row has been read and written; an exception while reading passes this by.
    sheet.finish();
}

// Gives the text as GBK bytes ready to stand in HTML. Markup characters are escaped first and
// unencodable ones are turned into references afterwards; the other way round, the & of those
// references would be escaped too and they would show as plain text.
QByteArray HtmlGbk(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': escaped += u"&amp;"_s; break;
        case u'<': escaped += u"&lt;"_s; break;
        case u'>': escaped += u"&gt;"_s; break;
        case u'"': escaped += u"&quot;"_s; break;
        case u'\'': escaped += u"&#39;"_s; break;
        default: escaped += ch;
        }
    }
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    // The type is spelled out for a reason: encode returns a proxy that converts when it becomes a
    // QByteArray. With auto, nothing would have been encoded yet when hasError is asked.
    QByteArray bytes = gbk.encode(escaped);
    if (!gbk.hasError())
        return bytes;
    // Some character has no GBK code: character by character, those as references.
    bytes.clear();
    // Going by code points keeps a character outside the basic plane whole: U+1F600 becomes
    // &#128512; where its two UTF-16 halves would give two invalid references.
    for (char32_t ucs : escaped.toUcs4()) {
        const QString one = QString::fromUcs4(&ucs, 1);
        // A new encoder for each character makes hasError speak of that character alone, not of an
        // earlier one that failed.
        QStringEncoder single("GBK", QStringConverter::Flag::Stateless);
        const QByteArray code = single.encode(one);
        if (single.hasError() || code.isEmpty())
            bytes += "&#" + QByteArray::number(quint32(ucs)) + ';';
        else
            bytes += code;
    }
    return bytes;
}

void WriteHtml(const QString& path, const QString& title, const QList<ExportColumn>& columns, ExportRows& rows,
               const std::function<void()>& step)
{
    // The list may hold customers' names and addresses: the file is the operator's alone.
    OwnerFile file(path);
    if (!file.open())
        throw report::CannotWrite(path);
    bool ok = true;
    // The first failed or short write clears ok, and from then on nothing more is written. The
    // rows are still walked to the end, and the failure is reported once, below.
    const auto put = [&](const QByteArray& bytes) { ok = ok && file.write(bytes) == bytes.size(); };
    // The literal markup is plain ASCII, which has the same bytes in GBK, so just the title,
    // headers and cells need HtmlGbk.
    put("<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'></head><center>"
        + HtmlGbk(title) + "</center></html><p>");
    put("<TABLE  style='border: 1 solid #4580AB' bordercolor='#4580AB' border='1'><tr bgcolor='#4580AB'>");
    for (const ExportColumn& c : columns)
        put("<td ALIGN=CENTER Width='" + QByteArray::number(c.width) + "'><font color='#FFFFFF'>" + HtmlGbk(c.header)
            + "</font></td>");
    put("</tr>");
    // The full-width blank after every value keeps empty cells drawn with their borders.
    static const QByteArray blank = HtmlGbk(u"\u3000");
    Walk(columns, rows, step, [&](const QStringList& cells) {
        QByteArray line = "<tr bgcolor='#FFFFFF'>";
        for (const QString& cell : cells)
            line += "<td >" + HtmlGbk(cell) + blank + "</td>";
        put(line + "</tr>");
    });
    put("</table>");
    // After a failed write the commit is skipped, and a commit that fails counts the same: both
    // end in CannotWrite, so a normal return means the file was committed.
    if (!ok || !file.commit())
        throw report::CannotWrite(path);
}

// Keeps a name to a single path component by dropping both separators and the zero character. They
// are removed, not replaced, so 1/2 becomes 12 and two different names can turn out equal. Other
// characters stay as they are.
QString SafeFileName(QString name)
{
    name.remove(u'/');
    name.remove(u'\\');
    name.remove(QChar(u'\0'));
    return name;
}

const QList<ListExportSpec>& ListExportSpecs()
{
    using C = QList<ExportColumn>;
    const auto named = [](const QStringList& headers) {
        C columns;
        for (const QString& h : headers)
            columns.append({h, h, 80});
        return columns;
    };
    // Built once, on the first call. The entries are filled by position, so a new or moved member
    // of ListExportSpec has to be carried through each of them.
    static const QList<ListExportSpec> specs = [&] {
        QList<ListExportSpec> t;
        t.append(ListExportSpec{ListWindow::CurrentStock, u"当前库存.xlsx"_s, true, true, {}, false, {}, {}, {}});
        // The two column lists are independent: the HTML one has 10 of the 14 xlsx columns, with
        // its own widths and with 类别 moved to the end.
        t.append(ListExportSpec{ListWindow::CustomerList, u"customerlist.xlsx"_s, false, false,
                  C{{u"序号"_s, u"序号"_s, 80},       {u"网名"_s, u"网名"_s, 80},
                    {u"姓名"_s, u"姓名"_s, 80},       {u"类别"_s, u"类别"_s, 80},
                    {u"城市"_s, u"城市"_s, 80},       {u"地址"_s, u"地址"_s, 80},
                    {u"邮编"_s, u"邮编"_s, 80},       {u"电话号码"_s, u"电话号码"_s, 80},
                    {u"电子邮件地址"_s, u"电子邮件地址"_s, 80}, {u"信誉等级"_s, u"信誉等级"_s, 80},
                    {u"QQ/MSN"_s, u"QQ"_s, 80},       {u"联系时间"_s, u"联系时间"_s, 80},
                    {u"登记时间"_s, u"登记时间"_s, 80}, {u"附注"_s, u"附注"_s, 80}},
                  false, u"customerlist.Html"_s, u"客户目录"_s,
                  C{{u"序号"_s, u"序号"_s, 40},   {u"网名"_s, u"网名"_s, 64},     {u"姓名"_s, u"姓名"_s, 40},
                    {u"城市"_s, u"城市"_s, 80},   {u"地址"_s, u"地址"_s, 40},     {u"邮编"_s, u"邮编"_s, 100},
                    {u"电话号码"_s, u"电话号码"_s, 120}, {u"电子邮件地址"_s, u"电子邮件地址"_s, 80},
                    {u"QQ/MSN"_s, u"QQ"_s, 40},   {u"类别"_s, u"类别"_s, 80}}});
        // The trade search's columns as its field dialog offers them; which field each header reads is
        // the trade search's to fill in (ListExportOptions::chooseColumns).
        const QList<std::pair<QString, int>> trade{
            {u"序号"_s, 40},       {u"交易编号"_s, 64},   {u"交易状态"_s, 40},   {u"成交时间"_s, 80},
            {u"登记时间"_s, 40},   {u"处理天"_s, 100},    {u"发货时间"_s, 120},  {u"交易方式"_s, 80},
            {u"所在店铺"_s, 40},   {u"成交通知"_s, 80},   {u"收到货款"_s, 60},   {u"已经发货"_s, 100},
            {u"货款合计"_s, 120},  {u"应收邮资"_s, 100},  {u"合计应收"_s, 100},  {u"其他费用"_s, 120},
            {u"实际邮资"_s, 60},   {u"交易费用"_s, 100},  {u"实际收费"_s, 200},  {u"接受汇款方式"_s, 60},
            {u"发货方式"_s, 100},  {u"收款时间"_s, 120},  {u"交易完成时间"_s, 80}, {u"联系情况"_s, 80},
            {u"邮寄包裹号"_s, 80}, {u"客户网名"_s, 80},   {u"客户姓名"_s, 80},   {u"客户要求"_s, 80},
            {u"毛利"_s, 80},       {u"备注"_s, 80}};
        C tradeColumns;
        // Apart from 序号 the field stays empty. If it were not filled in, FieldsOf would fall back
        // to the header, and 成交时间 would be looked up although the column is called 网上成交时间.
        for (const auto& [header, width] : trade)
            tradeColumns.append({header, header == u"序号"_s ? header : QString(), width});
        t.append(ListExportSpec{ListWindow::TradeSearch, u"交易.xlsx"_s, true, false, tradeColumns, false, u"交易.Html"_s,
                  u"网店交易信息"_s, tradeColumns});
        const C goods{{u"序号"_s, u"序号"_s, 40},         {u"商品编号"_s, u"商品编号"_s, 64},
                      {u"类别"_s, u"类别"_s, 40},         {u"商品名称"_s, u"商品名称"_s, 80},
                      {u"规格"_s, u"规格"_s, 40},         {u"单位"_s, u"单位"_s, 100},
                      {u"警戒库存"_s, u"警戒库存"_s, 120}, {u"说明"_s, u"说明"_s, 80}};
        t.append(ListExportSpec{ListWindow::GoodsCatalogue, u"商品目录.xlsx"_s, false, false, goods, false, u"商品目录.Html"_s,
                  u"商品目录"_s, goods});
        t.append(ListExportSpec{ListWindow::TableBrowser, u"data.xlsx"_s, true, true, {}, false, {}, {}, {}});
        const C ranking{{u"排行"_s, u"排行"_s, 40},     {u"商品编号"_s, u"商品编号"_s, 64},
                        {u"商品名称"_s, u"商品名称"_s, 40}, {u"销售额"_s, u"销售额"_s, 80},
                        {u"本月售出"_s, u"本月售出"_s, 40}};
        // The %1 stands for the part of the name known at export time; ProposedFileName and
        // HtmlTitle put it in.
        t.append(ListExportSpec{ListWindow::GoodsRanking, u"%1.xlsx"_s, false, false, ranking, false, u"%1.Html"_s, u"%1"_s,
                  ranking});
        t.append(ListExportSpec{ListWindow::BankLedger, u"银行帐.xlsx"_s, true, false,
                  named({u"序号"_s, u"业务日期"_s, u"帐户"_s, u"类型"_s, u"往来对象"_s, u"金额"_s, u"当前结余"_s,
                         u"备注"_s}),
                  true, {}, {}, {}});
        t.append(ListExportSpec{ListWindow::CashBook, u"日常收支.xlsx"_s, true, false,
                  named({u"序号"_s, u"日期"_s, u"收支类型"_s, u"项目"_s, u"金额"_s, u"摘要"_s}), true, {}, {}, {}});
        t.append(ListExportSpec{ListWindow::PurchaseOrder, u"采购单%1.xlsx"_s, true, true, {}, false, {}, {}, {}});
        // The trade and customer rankings export what their grids show, named by the run's heading.
        const C tradeRanking{{u"排行"_s, u"排行"_s, 40},     {u"交易编号"_s, u"交易编号"_s, 64},
                             {u"交易额"_s, u"交易额"_s, 80}, {u"发生邮资"_s, u"发生邮资"_s, 80},
                             {u"毛利"_s, u"毛利"_s, 80}};
        t.append(ListExportSpec{ListWindow::TradeRanking, u"%1.xlsx"_s, false, false, tradeRanking, false, u"%1.Html"_s,
                  u"%1"_s, tradeRanking});
        const C customerRanking{{u"排行"_s, u"排行"_s, 40},     {u"网名"_s, u"网名"_s, 64},
                                {u"姓名"_s, u"姓名"_s, 64},     {u"交易次数"_s, u"交易次数"_s, 60},
                                {u"交易额"_s, u"交易额"_s, 80}, {u"毛利"_s, u"毛利"_s, 80},
                                {u"积分"_s, u"积分"_s, 60}};
        t.append(ListExportSpec{ListWindow::CustomerRanking, u"%1.xlsx"_s, false, false, customerRanking, false,
                  u"%1.Html"_s, u"%1"_s, customerRanking});
        return t;
    }();
    return specs;
}

// Finds a window's entry by searching the table. A window without an entry raises an error instead
// of getting a default, so a new ListWindow value that exports needs its own line there.
const ListExportSpec& ListExportSpecOf(ListWindow window)
{
    for (const ListExportSpec& s : ListExportSpecs())
        if (s.window == window)
            return s;
    throw AppError(u"no export for this window"_s);
}

QString ProposedFileName(ListWindow window, bool html, const QString& part)
{
    const ListExportSpec& spec = ListExportSpecOf(window);
    // The replacement works on a copy, leaving the shared table unchanged. For a purchase order
    // with part 12/3 the result is 采购单123.xlsx; a name without %1 ignores the part, and a window
    // without an HTML name gives an empty text.
    return SafeFileName(QString(html ? spec.htmlName : spec.xlsxName).replace(u"%1"_s, SafeFileName(part)));
}

QString HtmlTitle(ListWindow window, const QString& part)
{
    // The part is cleaned as it is for the file name, so a ranking's title and file name agree.
    // Markup characters are left in, since WriteHtml escapes the title itself.
    return QString(ListExportSpecOf(window).htmlTitle).replace(u"%1"_s, SafeFileName(part));
}

} // namespace listexport
