#pragma once
// Telling GBK from UTF-8 in files that do not say which they are. The shop's earlier builds wrote their
// descriptions and settings in GBK, every line ending in CR LF; short Chinese in GBK is often valid
// UTF-8 as well (GBK "平" is UTF-8 "ƽ", "楼" is "¥", "卢" is "¬"), so the bytes alone do not decide.
// A reading is judged by the characters a Chinese shop's text holds, and the way a file's lines end
// tells the earlier builds' files from others.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace textcode {

// How one reading of the bytes went.
struct Reading {
    QString text;
    qsizetype faults = 0;   // bytes that are no character in the encoding (a character cut at the end too)
    qsizetype unlikely = 0; // characters a shop's text hardly holds, their neighbours considered
    qsizetype others = 0;   // characters beyond ASCII that read well
};

Reading Read(QStringDecoder&& decoder, QByteArrayView bytes);
Reading ReadUtf8(QByteArrayView bytes);
Reading ReadGbk(QByteArrayView bytes);

// True when the bytes hold a line break and every one is CR LF, as the earlier builds (and the
// system's profile functions they wrote settings with) ended their lines.
bool CrLfLines(QByteArrayView bytes);

} // namespace textcode
