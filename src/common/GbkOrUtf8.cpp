#include "common/GbkOrUtf8.h"

#include "data/Gbk.h"

#include <QList>
#include <algorithm>
#include <bitset>

namespace textcode {

namespace {

// How likely a character is in a shop's text, as a cost: lower is likelier. A reading of bytes in
// the wrong encoding brings up characters a shop seldom writes (UTF-8 read as GBK: rare and GBK-only
// characters, user-defined codes; GBK read as UTF-8: Latin letters with marks beside Chinese, other
// scripts, signs away from the digits they go with), so the likelier reading has the lower sum.
constexpr int CommonSimplified = 10;   // GB2312 level 1: the 3 755 characters of everyday Chinese
constexpr int LessCommon = 13;         // GB2312 level 2, and Big5 level 1 (the common traditional ones)
constexpr int JapaneseKanji = 14;      // JIS level 1 kanji outside both
constexpr int RareCharacter = 18;      // any other CJK character: GBK-only, Big5 level 2, extension A
constexpr int HangulSyllable = 12;     // the 2 350 syllables of KS X 1001
constexpr int RareHangul = 30;         // the other syllables Unicode composes, which Korean hardly uses
constexpr int Kana = 11;
constexpr int CjkPunctuation = 8;      // 、。「」！（），：；？ and fullwidth digits and signs
constexpr int FullwidthLetter = 12;
constexpr int Symbol = 12;             // signs, arrows, ① ★ ✓, emoji
constexpr int NoBreakSpace = 10;
constexpr int PriceSign = 4;           // ¥ £ € right before a number
constexpr int SignInPlace = 7;         // 120°C, ±0.5, 2 × 3, © 2026, Brand®
constexpr int LetterInWord = 9;        // é beside Latin letters (Café), or é è à as words of their own
constexpr int RareLetterInWord = 16;   // ƽ ǡ ȿ beside Latin letters
constexpr int ForeignWord = 12;        // a word of Greek, Cyrillic, Hebrew or Arabic letters
constexpr int OutOfPlace = 14;         // a shop's sign away from where it belongs
constexpr int Unlikely = 18;           // from here on a character counts as unlikely
constexpr int OtherScript = 20;
constexpr int Control = 30;
constexpr int UserDefined = 40;

// The character sets whose levels are the frequency classes above, from the codecs themselves.
struct Levels {
    std::bitset<0x10000> gb1, gb2, big5, jis, hangul;
};

void Collect(std::bitset<0x10000>& set, const char* codec, int firstLead, int lastLead, QList<std::pair<int, int>> trails)
{
    QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return;
    QByteArray all;
    for (int lead = firstLead; lead <= lastLead; ++lead)
        for (const auto& [first, last] : trails)
            for (int trail = first; trail <= last; ++trail)
                all += char(lead), all += char(trail);
    for (const QChar c : QString(decoder.decode(all)))
        if (c.unicode() >= 0x80 && c.unicode() != 0xFFFD && !(c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF))
            set.set(c.unicode());
}

const Levels& CharacterLevels()
{
    static const Levels levels = [] {
        Levels l;
        Collect(l.gb1, "GBK", 0xB0, 0xD7, {{0xA1, 0xFE}});
        Collect(l.gb2, "GBK", 0xD8, 0xF7, {{0xA1, 0xFE}});
        Collect(l.big5, "Big5", 0xA4, 0xC5, {{0x40, 0x7E}, {0xA1, 0xFE}});
        Collect(l.big5, "Big5", 0xC6, 0xC6, {{0x40, 0x7E}});
        Collect(l.jis, "EUC-JP", 0xB0, 0xCF, {{0xA1, 0xFE}});
        Collect(l.hangul, "EUC-KR", 0xB0, 0xC8, {{0xA1, 0xFE}});
        return l;
    }();
    return levels;
}

bool IsCjk(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x3FFFF); }

// The cost of the character at i, its neighbours considered.
int CostAt(const QList<uint>& text, qsizetype i)
{
    const auto at = [&](qsizetype k) -> char32_t { return k >= 0 && k < text.size() ? text[k] : 0; };
    const auto digit = [&](qsizetype k) { return at(k) >= u'0' && at(k) <= u'9'; };
    const auto asciiLetter = [&](qsizetype k) { return at(k) > 0 && at(k) < 0x80 && QChar::isLetter(at(k)); };
    // The text's ends, ASCII blanks, signs and tags.
    const auto wordEdge = [&](qsizetype k) {
        return k < 0 || k >= text.size() || (text[k] < 0x80 && !QChar::isLetterOrNumber(text[k]));
    };
    const auto beforeNumber = [&] { return digit(i + 1) || (at(i + 1) == u' ' && digit(i + 2)); };
    const char32_t c = text[i];
    if (c < 0x80)
        return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' ? 0 : Control;
    const Levels& levels = CharacterLevels();
    if (IsCjk(c)) {
        if (c > 0xFFFF)
            return RareCharacter;
        if (levels.gb1.test(c))
            return CommonSimplified;
        if (levels.gb2.test(c) || levels.big5.test(c))
            return LessCommon;
        return levels.jis.test(c) ? JapaneseKanji : RareCharacter;
    }
    if (c >= 0xAC00 && c <= 0xD7A3)
        return levels.hangul.test(c) ? HangulSyllable : RareHangul;
    if ((c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC)
        return Kana;
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return FullwidthLetter;
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFFE0 && c <= 0xFFE6))
        return CjkPunctuation;
    if (c < 0xA0)
        return Control;
    // The signs of Latin-1, likely where a shop's text puts them.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) {
        switch (c) {
        case 0xA5: // ¥
        case 0xA3: // £
            return beforeNumber() ? PriceSign : OutOfPlace;
        case 0xB0: // °
            return digit(i - 1) ? SignInPlace : OutOfPlace;
        case 0xB1: // ±
            return digit(i + 1) ? SignInPlace : OutOfPlace;
        case 0xD7: // ×
        case 0xF7: // ÷
            return (digit(i - 1) || at(i - 1) == u' ') && (digit(i + 1) || at(i + 1) == u' ') ? SignInPlace : OutOfPlace;
        case 0xA9: // ©
            return beforeNumber() ? SignInPlace : OutOfPlace;
        case 0xAE: // ®
            return asciiLetter(i - 1) ? SignInPlace : OutOfPlace;
        case 0xB7: // ·
            return (at(i - 1) == u' ' && at(i + 1) == u' ') || (asciiLetter(i - 1) && asciiLetter(i + 1)) ? CjkPunctuation
                                                                                                         : OutOfPlace;
        case 0xA0: // no-break space, as pages give it
            return NoBreakSpace;
        case 0xAB: // «
            return asciiLetter(i + 1) || at(i + 1) == u' ' ? LetterInWord : Unlikely;
        case 0xBB: // »
            return asciiLetter(i - 1) || at(i - 1) == u' ' ? LetterInWord : Unlikely;
        default:
            return Unlikely;
        }
    }
    // A Latin letter with a mark: inside a word of Latin letters (Café, Müller, Łódź; the letters of
    // Latin-1 more than the rarer ones after them), or é, è and à as a word of their own (Portuguese
    // "é", Italian "è", French "à"), not as an element's whole text ("<P>猫</P>" is GBK, as the old
    // descriptions hold it).
    if (c <= 0x24F) {
        if (asciiLetter(i - 1) || asciiLetter(i + 1))
            return c <= 0xFF ? LetterInWord : c <= 0x17F ? LetterInWord + 2 : RareLetterInWord;
        if ((c == 0xE9 || c == 0xE8 || c == 0xE0) && wordEdge(i - 1) && wordEdge(i + 1)
            && !(at(i - 1) == u'>' && at(i + 1) == u'<'))
            return LetterInWord;
        return Unlikely;
    }
    // Greek, Cyrillic, Hebrew, Arabic: a word of such letters between word edges reads as one; a
    // letter among others of another script is GBK read as UTF-8 ("一些专业" is "һЩרҵ").
    const auto script = [](char32_t x) {
        if (x >= 0x370 && x <= 0x52F)
            return 1;
        if ((x >= 0x5D0 && x <= 0x5EA) || (x >= 0x620 && x <= 0x64A))
            return 2;
        return 0;
    };
    if (const int own = script(c); own != 0 && QChar::isLetter(c)) {
        const auto same = [&](qsizetype k) { return k >= 0 && k < text.size() && script(text[k]) == own && QChar::isLetter(text[k]); };
        qsizetype first = i, last = i;
        while (same(first - 1))
            --first;
        while (same(last + 1))
            ++last;
        return last > first && wordEdge(first - 1) && wordEdge(last + 1) ? ForeignWord : OtherScript;
    }
    if (c < 0x2000)
        return OtherScript;
    if (c == 0x20AC) // €
        return beforeNumber() ? PriceSign : OutOfPlace;
    if (c <= 0x206F) // general punctuation: “ ” ‘ ’ … — •
        return CjkPunctuation + 1;
    if (c <= 0x2BFF || (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF)
        return Symbol;
    if (c >= 0x3200 && c <= 0x33FF)
        return OutOfPlace;
    if (c >= 0xE000 && c <= 0xF8FF)
        return UserDefined;
    return OtherScript;
}

} // namespace

Reading Read(QStringDecoder&& decoder, QByteArrayView bytes)
{
    Reading r;
    r.text = decoder.decode(bytes);
    const QList<uint> chars = r.text.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] == 0xFFFD) {
            ++r.faults;
            continue;
        }
        const int cost = CostAt(chars, i);
        r.cost += cost;
        if (cost >= Unlikely)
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

bool ReadsBetterAsUtf8(const Reading& utf8, const Reading& gbk, int margin)
{
    return utf8.cost + margin < gbk.cost;
}

bool GbkIsTheText(QByteArrayView bytes, const Reading& utf8, const Reading& gbk, Origin origin)
{
    if (origin == Origin::Settings)
        return CrLfLines(bytes) && !ReadsBetterAsUtf8(utf8, gbk, SettingsMargin);
    if (bytes.endsWith("\r\n") && CrLfLines(bytes))
        return !ReadsBetterAsUtf8(utf8, gbk, DescriptionMargin);
    return gbk.cost < utf8.cost;
}

} // namespace textcode
