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

// The 7 445 characters of GB2312: the symbols of rows 1 to 9 and the hanzi of rows 16 to 87, each
// row's codes A1 to FE, less the codes that hold no character.
inline QList<Gb2312Code> Gb2312Codes()
{
    QList<Gb2312Code> codes;
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        if (lead > 0xA9 && lead < 0xB0)
            continue; // rows 10 to 15 are empty
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            QByteArray code;
            code.append(char(lead)).append(char(trail));
            const QString c = FromGbk(code);
            if (c.size() != 1 || c[0] == QChar::ReplacementCharacter || (c[0].unicode() >= 0xE000 && c[0].unicode() <= 0xF8FF)
                || ToGbk(c) != code)
                continue;
            codes.append({code, c});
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
