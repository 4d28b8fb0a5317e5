#pragma once
// Waybills printed onto a courier's pre-printed form, and the library of waybill templates (table
// 快递单 of the reference file, files in the report folder).

#include "reports/engine/ReportTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class Db;
struct Session;

namespace waybill {

// One side of a waybill as typed in the dialog.
struct Party {
    QString name;
    QString phone;
    QString address;
    QString postcode;
    bool operator==(const Party&) const = default;
};

// The sender from the settings row and the template chosen last.
struct SenderData {
    Party sender;
    QString currentTemplate;
};
SenderData ReadSender(Db& main);

// The receiver from the customer `netName`; nothing when no customer has that net name. A filled
// consignee (the trade's 收货人) names the receiver instead of the customer's own name.
std::optional<Party> ReadReceiver(Db& main, const QString& netName, const QString& consignee = {});

// Remembers the chosen template in the settings row; an empty or blank title is not written.
void SetCurrentTemplate(Db& main, const QString& title);

// The Memo_… objects every waybill template carries, in print order.
const QStringList& MemoNames();

// A postcode split into its six boxes, one character each (whole characters, never half of one);
// nothing when it is not exactly six characters long.
std::optional<QStringList> PostcodeBoxes(const QString& postcode);

// What the memos of a waybill receive. A side whose postcode is not six characters gets empty boxes.
QList<std::pair<QString, QString>> WaybillMemos(const Party& sender, const Party& receiver, const QString& contents,
    const QString& insuredValue);

// ---- the template library

struct TemplateRow {
    qint64 no = 0;
    QString title;
    QString fileName;
};

// Every template in the order of NO.
QList<TemplateRow> TemplateRows(Db& ref);
QStringList TemplateTitles(Db& ref);
// The file of the first template (by NO) with that title; empty when there is none.
QString TemplateFileOf(Db& ref, const QString& title);

// A title or file name that stays inside the report folder: not empty, no path separator, no "..",
// no control character and none of \/:*?"<>|.
bool IsSafeName(const QString& name);
// The message for a name IsSafeName refuses.
QString UnsafeNameText(const QString& name);

// The library is changed only with the right to edit templates (RightDenied otherwise, nothing written).
qint64 AddTemplate(Db& ref, const Session& session, const QString& title, const QString& fileName);
// Saves a changed title and file name of one row; refuses names that leave the report folder.
void UpdateTemplate(Db& ref, const Session& session, qint64 no, const QString& title, const QString& fileName);
// Removes the row; the file stays in the report folder.
void DeleteTemplate(Db& ref, const Session& session, qint64 no);
// A new template: the blank waybill under `title`, written to the report folder as `fileName`
// (replacing a file of that name), and its row.
qint64 CreateTemplate(Db& ref, const Session& session, const QString& title, const QString& fileName);

// Where an imported file goes: the report folder under its own name. Throws AppError for a file
// name the folder cannot take.
QString ImportTarget(const QString& sourcePath);
// Whether the import would replace a different file that is already in the report folder.
bool ImportOverwrites(const QString& sourcePath);
// Imports a template file: it must load as one of our templates; it is copied into the report folder
// (unless it already is that file) and a row is added. Throws AppError when the file is not ours or
// the copy fails; no row is added then.
qint64 ImportTemplate(Db& ref, const Session& session, const QString& title, const QString& sourcePath);

} // namespace waybill

namespace waybill {

// A waybill template with every memo and nothing else, laid out for a 230 × 127 mm form: what a new
// waybill template starts from before its fields are placed on the scanned form.
report::ReportTemplate BlankWaybillTemplate();

} // namespace waybill
