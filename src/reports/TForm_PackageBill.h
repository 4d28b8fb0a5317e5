#pragma once
// The report holder: seven report objects, each wired to its own data source, through which every
// document printed from a template goes (bills, orders, notes, send-goods sheets, waybills). The
// holder is created by the printing window with itself as owner, used for one print and freed; it is
// never shown.
//
// | report      | data source(s)                                   | document                       |
// | frReport1   | frDBDataSet1                                     | stock-in bill, waybill         |
// | frReport2   | frDBDataSet2                                     | stock-out bill                 |
// | frReport3   | frDBDataSet3                                     | stock-out bill of a trade      |
// | frReport4   | frDBDataSet4                                     | direct-sale bill               |
// | frReport5   | frDBDataSet5                                     | purchase order                 |
// | frReport6   | frDBDataSet6, frDBDataSet7 (goods lines by 交易编号) | send-goods sheet               |
// | frReport7   | frDBDataSet8                                     | note                           |

#include "reports/engine/DataSource.h"
#include "reports/engine/Report.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <utility>

class QWidget;

// One document to print from a template.
struct TemplateDocument {
    QString templateFile; // a file name in AppDir/report, such as "billout1.frf"
    std::optional<report::DataSource> rows; // the document's rows; none: the data source stays closed
    std::optional<report::DataSource> detail; // frReport6 only: the goods lines of the trades
    // Memo_… objects and the whole text each gets, set in this order.
    QList<std::pair<QString, QString>> memos;
};

class TForm_PackageBill : public QObject {
    Q_OBJECT

public:
    explicit TForm_PackageBill(QObject* owner = nullptr);
    ~TForm_PackageBill() override;

    report::Report frReport1;
    report::Report frReport2;
    report::Report frReport3;
    report::Report frReport4;
    report::Report frReport5;
    report::Report frReport6;
    report::Report frReport7;

    // frReport1 … frReport7 by number.
    report::Report& Report(int number);
    // The names its templates bind their bands to: frDBDataSet<number>, frReport6 also frDBDataSet7
    // for the goods lines, frReport7 frDBDataSet8.
    static QStringList DataSetNames(int number);

    // The printing routine: loads the template anew into report `number`, binds the rows (and the
    // goods lines), fills the memos and shows the preview, owned by the holder's owner window.
    // Throws AppError when the template cannot be loaded; nothing is shown then. A memo the template
    // lacks is left out and named in the preview's status.
    void Print(int number, const TemplateDocument& document);
    // The same steps without the preview, for callers that show or export the report themselves.
    report::Report& PrepareDocument(int number, const TemplateDocument& document);
};

// The path of a template file in the report folder. Throws AppError for a name that is empty or
// holds a folder: template names come from data and stay inside the report folder.
QString ReportFilePath(const QString& fileName);
