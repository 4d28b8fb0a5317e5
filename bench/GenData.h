#pragma once
// What the data generator and the benchmark agree on about a generated shop.

#include <QString>
#include <QStringList>

// Left in the shop's folder once every row is written; holds GeneratorVersion. A shop without it, or
// with another version, is made again by the benchmark.
inline constexpr char GeneratedStamp[] = "quorvel-gendata.done";
// Raised whenever the generator writes different books, so that shops kept from an older generator
// are not measured as if they were current.
inline constexpr int GeneratorVersion = 2;

// The goods words every goods name starts with (a name is one of them and a number): each is common in
// the goods lines, so the benchmark's common-word searches take them from here.
inline const QStringList GoodsWords{QStringLiteral("纯棉T恤"), QStringLiteral("运动鞋"), QStringLiteral("普洱茶饼"),
                                    QStringLiteral("蓝牙耳机"), QStringLiteral("抱枕"),   QStringLiteral("银手链"),
                                    QStringLiteral("小说"),     QStringLiteral("积木"),   QStringLiteral("围巾"),
                                    QStringLiteral("保温杯")};
