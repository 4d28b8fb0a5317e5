#pragma once
// Telling GBK from UTF-8 in files that do not say which they are. The shop's earlier builds wrote their
// descriptions and settings in GBK, every line ending in CR LF; short Chinese in GBK is often valid
// UTF-8 as well (GBK "平" is UTF-8 "ƽ", "楼" is "¥", "卢" is "¬"), so the bytes alone do not decide.
// A reading is judged by how likely its characters are in a shop's text, each by its frequency class
// (common simplified, common traditional, rare, GBK-only, Hangul syllables, kana, signs beside the
// digits they go with: "¥128", "120°C"), and the way a file's lines end tells the earlier builds'
// files from others.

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
    qsizetype cost = 0;     // how unlikely the text is as a shop's: lower is likelier
};

Reading Read(QStringDecoder&& decoder, QByteArrayView bytes);
Reading ReadUtf8(QByteArrayView bytes);
Reading ReadGbk(QByteArrayView bytes);

// True when the bytes hold a line break and every one is CR LF, as the earlier builds (and the
// system's profile functions they wrote settings with) ended their lines.
bool CrLfLines(QByteArrayView bytes);

// Undeclared files: descriptions and templates, which other editors write too (Windows Notepad
// writes UTF-8 without a byte order mark and with CR LF lines), and the settings files, which the
// earlier builds wrote and this one writes itself.
enum class Origin { Description, Settings };

// By how much a UTF-8 reading must be likelier than the GBK one in a file whose lines all end in CR LF
// (the earlier builds' form) to be taken. A description may come from another editor ("¥128" is
// UTF-8, "3楼" GBK); a settings file with such lines is the earlier builds' own.
constexpr int DescriptionMargin = 3;
constexpr int SettingsMargin = 8;

// Whether the UTF-8 reading of bytes valid both ways is likelier by more than the margin.
bool ReadsBetterAsUtf8(const Reading& utf8, const Reading& gbk, int margin);

// Of bytes valid both as UTF-8 and as GBK, whether GBK is the text. One rule: the likelier reading,
// where a file whose every line ends in CR LF (a description's last one too) is GBK unless UTF-8 is
// likelier by more than its margin, and another file is UTF-8 unless GBK is likelier. A settings file
// without such lines is UTF-8: this build wrote it, with LF lines and without a byte order mark.
bool GbkIsTheText(QByteArrayView bytes, const Reading& utf8, const Reading& gbk, Origin origin);

} // namespace textcode
