/*
 * Reads the tip texts from the reference database, picks a starting index from the clock, and
 * reads and writes the ShowTip switch in the settings row.
 */
#include "admin/Tips.h"

#include "common/SettingsRow.h"
#include "data/Db.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

QStringList TipTexts(Db& ref)
{
    QStringList tips;
    QSqlQuery q = ref.exec(u"SELECT 内容 FROM 日积月累 ORDER BY id"_s);
    while (q.next())
        tips.append(q.value(0).toString());
    return tips;
}

int FirstTipIndex(int count, const QDateTime& now)
{
    if (count <= 0)
        return 0;
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(now.toSecsSinceEpoch()));
    // Done as unsigned, so the remainder stays within 0 to count - 1; the check above keeps count
    // from being zero here.
    return static_cast<int>(generator() % static_cast<unsigned>(count));
}

bool ShowTipsAtStart(Db& db) { return SettingOn(db, u"ShowTip"_s); }

void SetShowTipsAtStart(Db& db, bool show)
{
    Transaction tx(db);
    if (db.exec(u"UPDATE 基本信息 SET ShowTip = ?"_s, {show ? 1 : 0}).numRowsAffected() == 0)
        db.exec(u"INSERT INTO 基本信息 (标志, ShowTip) VALUES ('OK', ?)"_s, {show ? 1 : 0});
    tx.commit();
}
