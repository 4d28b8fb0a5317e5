#include "common/GbkOrUtf8.h"

#include "data/Gbk.h"

#include <QList>
#include <algorithm>
#include <bitset>

namespace textcode {

namespace {

// The characters of GB2312: the codes of a Chinese text as the old programs wrote them.
const std::bitset<0x10000>& Gb2312Chars()
{
    static const std::bitset<0x10000> set = [] {
        QByteArray all;
        for (int lead = 0xA1; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                all += char(lead), all += char(trail);
        std::bitset<0x10000> s;
        for (const QChar c : FromGbk(all))
            if (c.unicode() >= 0x80 && c.unicode() != 0xFFFD && !(c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF))
                s.set(c.unicode());
        return s;
    }();
    return set;
}

// Whether a character, its neighbours considered, is one a text of this shop (a description, a name)
// holds: Chinese, ASCII, the symbols and punctuation of shop texts (¥ © ° · ± £ ™ ★ ✓ ①, fullwidth
// forms) and emoji. A reading of the bytes in the wrong encoding brings up others: GBK read as UTF-8 gives
// Cyrillic, Greek, Hebrew, Arabic and combining marks, UTF-8 read as GBK rare characters, user-defined
// codes and faults. A Latin letter with a mark (é, û) counts beside a plain letter, inside a word,
// and as a word of its own (Portuguese "é", Italian "è", French "à"): between the text's ends, ASCII
// blanks, signs and tags. GBK read as UTF-8 gives such letters beside Chinese instead. A GBK
// character that is an element's whole text ("<P>猫</P>", in UTF-8 "<P>è</P>") stays GBK, as the
// old descriptions hold it.
bool LikelyAt(const QList<uint>& text, qsizetype i)
{
    const auto asciiLetter = [&](qsizetype k) {
        return k >= 0 && k < text.size() && text[k] < 0x80 && QChar::isLetter(text[k]);
    };
    const auto wordEdge = [&](qsizetype k) {
        return k < 0 || k >= text.size() || (text[k] < 0x80 && !QChar::isLetterOrNumber(text[k]));
    };
    const auto at = [&](qsizetype k, char16_t e) { return k >= 0 && k < text.size() && text[k] == e; };
    const char32_t c = text[i];
    if (c < 0x80)
        return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) // a Latin letter with a mark
        return asciiLetter(i - 1) || asciiLetter(i + 1)
            || (wordEdge(i - 1) && wordEdge(i + 1) && !(at(i - 1, u'>') && at(i + 1, u'<')));
    if (c < 0xA0) // control codes
        return false;
    if (c < 0x250) // the signs of Latin-1: ¥ © ° · ± £ × ÷
        return true;
    if (c < 0x2000) // marks, Greek, Cyrillic, Hebrew, Arabic and the other scripts
        return false;
    if (c <= 0x2BFF || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3200 && c <= 0x33FF) || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xFF00 && c <= 0xFFEF) || c == 0xFEFF || (c >= 0x1F000 && c <= 0x1FAFF))
        return true; // punctuation, signs, CJK punctuation, fullwidth forms, emoji
    return c <= 0xFFFF && Gb2312Chars().test(c);
}

} // namespace

Reading Read(QStringDecoder&& decoder, QByteArrayView bytes)
{
    Reading r;
    r.text = decoder.decode(bytes);
    const QList<uint> chars = r.text.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] == 0xFFFD)
            ++r.faults;
        else if (!LikelyAt(chars, i))
            ++r.unlikely;
        else if (chars[i] >= 0x80)
            ++r.others;
    }
    // A character cut at the end of the file is dropped without a replacement.
    if (decoder.hasError())
        r.faults = std::max<qsizetype>(r.faults, 1);
    return r;
}

Reading ReadUtf8(QByteArrayView bytes)
{
    return Read(QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless), bytes);
}

Reading ReadGbk(QByteArrayView bytes)
{
    return Read(QStringDecoder("GBK", QStringConverter::Flag::Stateless), bytes);
}

bool CrLfLines(QByteArrayView bytes)
{
    bool any = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            if (i == 0 || bytes[i - 1] != '\r')
                return false;
            any = true;
        } else if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            return false;
        }
    }
    return any;
}

} // namespace textcode
