/*
 * Gathers what a waybill prints and keeps the template library, where each template is a database
 * row plus a file in the report folder. For printing, ReadSender and ReadReceiver supply the two
 * sides, and WaybillMemos turns them into one text for each name of MemoNames, in the same order.
 * Changes to the library check the right first and any names next; where a file is written, that
 * happens before the row is added. Settings and customers come from the main database, template
 * rows from the reference one.
 */
#include "reports/Waybill.h"

#include "common/OwnerFile.h"
#include "common/Rights.h"
#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/TForm_PackageBill.h"
#include "reports/engine/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace waybill {

SenderData ReadSender(Db& main)
{
    // The indexes below follow this list, so a name inserted or moved here shifts what v[0] to
    // v[4] mean.
    const QVariantList v = ReadSettings(main, { u"姓名"_s, u"固定电话"_s, u"地址"_s, u"邮编"_s, u"当前快递单"_s });
    return { { v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString() }, v[4].toString() };
}

std::optional<Party> ReadReceiver(Db& main, const QString& netName, const QString& consignee)
{
    // If several customers share the net name, the one with the lowest 流水号 is taken, since only
    // the first row is read. The columns stand in the order of Party's members, which the
    // aggregate below relies on.
    QSqlQuery q = main.exec(u"SELECT 姓名, 电话号码, 地址, 邮编 FROM 客户 WHERE 网名 = ? ORDER BY 流水号"_s, { netName });
    if (!q.next())
        return std::nullopt;
    Party p { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() };
    if (!consignee.trimmed().isEmpty())
        p.name = consignee.trimmed();
    return p;
}

void SetCurrentTemplate(Db& main, const QString& title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    Transaction tx(main);
    // The settings row is the one with the smallest id. On an empty table MIN gives NULL, which
    // matches nothing, so nothing is written.
    main.exec(u"UPDATE 基本信息 SET 当前快递单 = ? WHERE id = (SELECT MIN(id) FROM 基本信息)"_s, { t });
    tx.commit();
}

// Built once, on the first call: 20 names, with nine for the sender, two for contents and insured
// value, and nine for the receiver. WaybillMemos and BlankWaybillTemplate spell the same names out
// themselves, so a name changed here must change there too.
const QStringList& MemoNames()
{
    static const QStringList names = [] {
        QStringList n { u"Memo_Snd_name"_s, u"Memo_Snd_adr"_s, u"Memo_Snd_tel"_s };
        for (int i = 1; i <= 6; ++i)
            n << u"Memo_Snd_zip%1"_s.arg(i);
        n << u"Memo_nzw"_s << u"Memo_price"_s << u"Memo_Rcv_name"_s << u"Memo_Rcv_adr"_s << u"Memo_Rcv_tel"_s;
        for (int i = 1; i <= 6; ++i)
            n << u"Memo_Rcv_zip%1"_s.arg(i);
        return n;
    }();
    return names;
}

// Only the length is tested, not whether the characters are digits: "100080" gives the boxes 1, 0,
// 0, 0, 8, 0, while "10008" gives nothing.
std::optional<QStringList> PostcodeBoxes(const QString& postcode)
{
    // Counted in characters, not bytes: six Chinese characters are six boxes, and a character outside
    // the basic plane is one box too.
    const QList<uint> chars = postcode.toUcs4();
    if (chars.size() != 6)
        return std::nullopt;
    QStringList boxes;
    for (const uint c : chars)
        boxes << QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    return boxes;
}

// Every memo is listed even when its text is empty, so that a blank field still replaces the
// placeholder name BlankWaybillTemplate puts into each object.
QList<std::pair<QString, QString>> WaybillMemos(const Party& sender, const Party& receiver, const QString& contents,
    const QString& insuredValue)
{
    // Six empty strings, so that snd[i] and rcv[i] stay in range when a postcode cannot be split.
    const QStringList empty(6);
    const QStringList snd = PostcodeBoxes(sender.postcode).value_or(empty);
    const QStringList rcv = PostcodeBoxes(receiver.postcode).value_or(empty);
    QList<std::pair<QString, QString>> m {
        { u"Memo_Snd_name"_s, sender.name.trimmed() },
        { u"Memo_Snd_adr"_s, sender.address.trimmed() },
        { u"Memo_Snd_tel"_s, sender.phone.trimmed() },
    };
    for (int i = 0; i < 6; ++i)
        m.append({ u"Memo_Snd_zip%1"_s.arg(i + 1), snd[i] });
    m.append({ u"Memo_nzw"_s, contents.trimmed() });
    m.append({ u"Memo_price"_s, insuredValue.trimmed() });
    m.append({ u"Memo_Rcv_name"_s, receiver.name.trimmed() });
    m.append({ u"Memo_Rcv_adr"_s, receiver.address.trimmed() });
    m.append({ u"Memo_Rcv_tel"_s, receiver.phone.trimmed() });
    for (int i = 0; i < 6; ++i)
        m.append({ u"Memo_Rcv_zip%1"_s.arg(i + 1), rcv[i] });
    return m;
}

QList<TemplateRow> TemplateRows(Db& ref)
{
    QList<TemplateRow> rows;
    QSqlQuery q = ref.exec(u"SELECT NO, 标题, 文件名 FROM 快递单 ORDER BY NO"_s);
    while (q.next())
        rows.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() });
    return rows;
}

QStringList TemplateTitles(Db& ref)
{
    QStringList titles;
    for (const TemplateRow& r : TemplateRows(ref))
        titles << r.title;
    return titles;
}

QString TemplateFileOf(Db& ref, const QString& title)
{
    return ref.scalar(u"SELECT 文件名 FROM 快递单 WHERE 标题 = ? ORDER BY NO LIMIT 1"_s, { title }).toString();
}

bool IsSafeName(const QString& name)
{
    // Two dots are refused anywhere in the name, so "a..b.frf" fails as well as "../b.frf"; single
    // dots pass.
    if (name.trimmed().isEmpty() || name.contains(u".."_s))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || u"\\/:*?\"<>|"_s.contains(c))
            return false;
    return true;
}

QString UnsafeNameText(const QString& name)
{
    return u"名称“%1”无效：不能为空，也不能含有路径、“..”、控制字符或 \\ / : * ? \" < > |。"_s.arg(name);
}

namespace {

// Title and file name follow the same rule; the first one that breaks it is quoted in the error.
void RequireSafe(const QString& title, const QString& fileName)
{
    for (const QString& n : { title, fileName })
        if (!IsSafeName(n))
            throw AppError(UnsafeNameText(n));
}

} // namespace

// CreateTemplate and ImportTemplate end here too, once their file is in place.
qint64 AddTemplate(Db& ref, const Session& session, const QString& title, const QString& fileName)
{
    RequireRight(session, rights::EditTemplates);
    RequireSafe(title, fileName);
    Transaction tx(ref);
    const qint64 no = ref.insert(u"快递单"_s, u"INSERT INTO 快递单 (标题, 文件名) VALUES (?, ?)"_s, { title, fileName });
    tx.commit();
    return no;
}

void UpdateTemplate(Db& ref, const Session& session, qint64 no, const QString& title, const QString& fileName)
{
    RequireRight(session, rights::EditTemplates);
    RequireSafe(title, fileName);
    Transaction tx(ref);
    // Only the row changes: a new file name points it at another file and renames nothing on disk.
    ref.exec(u"UPDATE 快递单 SET 标题 = ?, 文件名 = ? WHERE NO = ?"_s, { title, fileName, no });
    tx.commit();
}

void DeleteTemplate(Db& ref, const Session& session, qint64 no)
{
    RequireRight(session, rights::EditTemplates);
    Transaction tx(ref);
    ref.exec(u"DELETE FROM 快递单 WHERE NO = ?"_s, { no });
    tx.commit();
}

qint64 CreateTemplate(Db& ref, const Session& session, const QString& title, const QString& fileName)
{
    // AddTemplate repeats both checks, but they have to pass here already, before SaveTemplate
    // writes a file.
    RequireRight(session, rights::EditTemplates);
    RequireSafe(title, fileName);
    report::ReportTemplate t = BlankWaybillTemplate();
    t.title = title;
    report::SaveTemplate(t, ReportFilePath(fileName));
    return AddTemplate(ref, session, title, fileName);
}

QString ImportTarget(const QString& sourcePath)
{
    // Only the last part of the path counts: "/forms/old/a.frf" becomes a.frf in the report
    // folder.
    const QString name = QFileInfo(sourcePath).fileName();
    if (!IsSafeName(name))
        throw AppError(UnsafeNameText(name));
    return ReportFilePath(name);
}

namespace {

bool SameFile(const QString& a, const QString& b)
{
    // The canonical path resolves links and is empty for a file that does not exist. Without the
    // test for empty, two missing files would count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

// ImportTemplate replaces an existing target without asking, so a caller that wants consent has to
// ask this first.
bool ImportOverwrites(const QString& sourcePath)
{
    const QString target = ImportTarget(sourcePath);
    return QFileInfo::exists(target) && !SameFile(sourcePath, target);
}

qint64 ImportTemplate(Db& ref, const Session& session, const QString& title, const QString& sourcePath)
{
    RequireRight(session, rights::EditTemplates);
    RequireSafe(title, QFileInfo(sourcePath).fileName());
    const QString target = ImportTarget(sourcePath);
    const QString shown = QDir::toNativeSeparators(sourcePath);
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(u"无法读取模板文件：%1"_s.arg(shown));
    // Tested before readAll, so an oversized file never gets into memory. A file of exactly 64 MiB
    // (67,108,864 bytes) still passes.
    if (source.size() > 64 * 1024 * 1024)
        throw AppError(u"%1 不是本系统的报表模板文件，无法打开。"_s.arg(shown));
    // The bytes parsed below are the very bytes written to the target, so what lands in the report
    // folder is what was checked.
    const QByteArray bytes = source.readAll();
    // Checked before anything is copied: an old binary template or any other file stays out.
    report::ParseTemplate(bytes, sourcePath, QFileInfo(sourcePath).absolutePath());
    // A file picked from the report folder itself is already in place and needs only its row.
    if (!SameFile(sourcePath, target)) {
        // Written beside the target and renamed over it, so a failed copy leaves the old file whole.
        if (!WriteOwnerFile(target, bytes))
            throw AppError(u"无法把模板文件复制到模板库：%1"_s.arg(QDir::toNativeSeparators(target)));
    }
    return AddTemplate(ref, session, title, QFileInfo(target).fileName());
}

} // namespace waybill

namespace waybill {

// Builds one object for each name of MemoNames, with that name as its text, so an unfilled
// template shows which field sits where.
report::ReportTemplate BlankWaybillTemplate()
{
    report::ReportTemplate t;
    t.title = u"快递单"_s;
    t.page.size = u"Custom"_s;
    t.page.width = 230;
    t.page.height = 127;
    t.page.landscape = false;
    t.page.margins = { 0, 0, 0, 0 };
    // A single band as tall as the page, on a page without margins, so object positions count from
    // the paper's corner.
    report::Band band;
    band.kind = report::BandKind::Title;
    band.height = 127;
    // Holds band by reference, so each call adds an object to it. The band is copied into the
    // template at the end; objects added after that would be lost.
    auto text = [&](const QString& name, double x, double y, double w, double h,
                    report::HAlign align = report::HAlign::Left) {
        report::ReportObject o;
        o.name = name;
        o.x = x;
        o.y = y;
        o.w = w;
        o.h = h;
        o.text = name;
        o.font.size = 11;
        o.align = align;
        o.valign = report::VAlign::Center;
        band.objects.append(o);
    };
    // The sender on the left half, the receiver on the right, as most domestic forms have them.
    for (const auto& [side, left] : { std::pair { u"Snd"_s, 10.0 }, std::pair { u"Rcv"_s, 122.0 } }) {
        // Offsets count from the left edge of the side: the receiver's address starts at 122 + 2 =
        // 124 mm and ends at 220, inside the 230 mm page.
        text(u"Memo_%1_name"_s.arg(side), left + 18, 18, 42, 7);
        text(u"Memo_%1_tel"_s.arg(side), left + 66, 18, 32, 7);
        text(u"Memo_%1_adr"_s.arg(side), left + 2, 30, 96, 16);
        // Boxes 7 mm wide at steps of 8 leave a gap of 1 mm: the sender's start at 60, 68 and so
        // on to 100.
        for (int i = 0; i < 6; ++i)
            text(u"Memo_%1_zip%2"_s.arg(side).arg(i + 1), left + 50 + i * 8, 52, 7, 7, report::HAlign::Center);
    }
    text(u"Memo_nzw"_s, 28, 75, 70, 7);
    text(u"Memo_price"_s, 140, 75, 40, 7);
    t.bands.append(band);
    return t;
}

} // namespace waybill
