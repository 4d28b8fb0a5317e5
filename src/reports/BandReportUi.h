#pragma once
// The band reports whose layout is fixed in C++: the list reports and the address labels. Each is the
// report form of one printout, named as the system names it. Its opener creates it with itself as
// owner, gives it its rows (a statement with bound values, or the few values the form needs), fills
// the labels the form names, previews it and frees it. Nothing is kept between prints.

#include "reports/engine/Report.h"
#include "reports/engine/ReportBuilder.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

class Db;

class BandReportForm : public QObject {
    Q_OBJECT

public:
    ~BandReportForm() override;

    // The report; its rows are the data source ADOQuery1.
    report::Report QuickRep1;

    // Runs the statement with its values bound and takes its rows as the report's. The statement
    // comes from the opener's code (its list's query), the values from its data.
    void Open(Db& db, const QString& sql, const QVariantList& values = {});
    qsizetype RowCount() const;
    // Replaces the whole text of a label the form names (QRLabel8 …); false when it has none.
    bool SetLabel(const QString& name, const QString& text);
    // Prepares every page at once (exports, tests); the preview prepares in steps by itself.
    void Prepare();
    // Shows the report in the preview window, owned by the owner window; returns when the operator
    // has left it.
    void Preview();

protected:
    // `tables`: whose currency and boolean columns the rows carry.
    BandReportForm(const report::ReportTemplate& layout, QStringList tables, QObject* owner);
    void SetRows(Db& db, report::DataSource rows);
    // Called after the rows are set; the trade reports read the trades' goods lines here.
    virtual void RowsOpened(Db& db);

private:
    QStringList m_tables;
};

// The pieces the list reports are laid out with; millimetres inside the band, x = 0 at the left
// margin.
namespace bandlayout {

inline const QString Rows = QStringLiteral("ADOQuery1");
inline const QString GoodsLines = QStringLiteral("ADOTable1");
inline constexpr char MoneyFormat[] = "0.00";

// A caption and the value beside it, each in a framed cell; the caption's cell is shaded.
struct Pair {
    QString caption;
    QString text; // "[字段]" and literal text
    double valueWidth;
    double captionWidth = 17;
    QString format = {};
};

// The report's title, centred across the width.
report::ObjectRef Title(report::BandRef& band, const QString& name, double y, double width, const QString& text);
// Pairs side by side from x = 0; the last value cell reaches `width`.
void PairRow(report::BandRef& band, double y, double height, const QList<Pair>& pairs, double width);
// One pair across the width whose value (a memo) wraps and grows downwards with its text; it must be
// the band's lowest row, since the rows below a growing text do not move.
void GrowingRow(report::BandRef& band, double y, double height, const QString& caption, const QString& text,
    double width, double captionWidth = 17);
// Column titles: shaded, framed, centred.
void TitleRow(report::BandRef& band, double y, double height, const QList<report::Cell>& cells);
// The goods titles of a trade's block and the band of its goods lines (ADOTable1, linked by 交易编号);
// `emptyLine`: a trade without goods lines gets one empty line.
void GoodsTitleRow(report::BandRef& band, double y, double height);
void GoodsLineBand(report::ReportBuilder& b, bool emptyLine);
// "[字段]" of a money column, printed with two decimals.
report::Cell MoneyCell(double width, const QString& field);

} // namespace bandlayout
