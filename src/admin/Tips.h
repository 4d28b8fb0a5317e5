#pragma once
// The tips of "日积月累": their texts in the reference file, where the dialog starts, and the switch
// that shows them at start-up.

#include <QDateTime>
#include <QStringList>

class Db;

// In the order the table holds them.
QStringList TipTexts(Db& ref);

// The tip shown first: random, but the same for every opening within one second of the clock.
int FirstTipIndex(int count, const QDateTime& now);

bool ShowTipsAtStart(Db& db);
// Written at once; without a settings row the row is created, so the choice is not lost.
void SetShowTipsAtStart(Db& db, bool show);
