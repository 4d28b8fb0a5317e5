#pragma once
// Texts that a reader of the shop's files must take the way they were meant: every GB2312 character as
// the old programs wrote it (its two GBK bytes), and lines in UTF-8 whose bytes are mostly valid GBK
// too (a lone accented letter, signs, other scripts).

#include "data/Gbk.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

struct Gb2312Code {
    QByteArray bytes; // the two bytes in GBK
    QString text;     // the character
};

// The 7 445 characters of GB2312: the 682 symbols of rows 1 to 9 and the 6 763 hanzi of rows 16 to 87
// (GBK adds codes of its own to rows 2, 6 and 8, which are left out).
inline QList<Gb2312Code> Gb2312Codes()
{
    // Each row's codes that hold a character: ranges of the second byte.
    struct Range {
        int lead, first, last;
    };
    QList<Range> ranges{{0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
                        {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
                        {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
                        {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF}};
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        ranges.append({lead, 0xA1, lead == 0xD7 ? 0xF9 : 0xFE});
    QList<Gb2312Code> codes;
    for (const Range& range : ranges) {
        for (int trail = range.first; trail <= range.last; ++trail) {
            QByteArray code;
            code.append(char(range.lead)).append(char(trail));
            codes.append({code, FromGbk(code)});
        }
    }
    return codes;
}

// Lines in UTF-8 that an operator or a seller writes: accented letters alone and inside words, signs,
// quotes, other scripts and emoji, alone and mixed with Chinese.
inline QStringList Utf8Lines()
{
    using namespace Qt::Literals::StringLiterals;
    return {u"é"_s,           u"è"_s,          u"ü"_s,           u"ñ"_s,           u"à"_s,
            u"José"_s,        u"Müller"_s,     u"niño"_s,        u"Zoë"_s,         u"Café"_s,
            u"Este produto é novo"_s, u"Questo colore è bello"_s, u"Vou à loja"_s, u"Crème brûlée"_s, u"naïve"_s,
            u"«Bonjour»"_s,   u"« Prix »"_s,   u"€"_s,           u"12 €"_s,        u"€12.50"_s,
            u"“Quoted”"_s,    u"‘single’"_s,   u"Γ"_s,           u"Ελληνικά"_s,    u"Ж"_s,
            u"Привет"_s,      u"Иван Петров"_s, u"김"_s,         u"안녕하세요"_s,  u"ب"_s,
            u"مرحبا"_s,       u"😀"_s,         u"Thank you! 😀"_s, u"Straße"_s,    u"Łódź"_s,
            u"Ørsted"_s,      u"Ça va"_s,      u"Price: ¥128"_s, u"Room 301, 3楼"_s, u"张三 José Привет 😀"_s};
}

} // namespace testsupport
