#include "data/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QStringEncoder gbkEncoder() { return QStringEncoder("GBK", QStringConverter::Flag::Stateless); }

// Length of one code point in GBK, or 0 when GBK has no code for it.
qsizetype gbkLength(char32_t ucs)
{
    if (ucs < 0x80)
        return 1;
    QStringEncoder enc = gbkEncoder();
    const QString one = QString::fromUcs4(&ucs, 1);
    const QByteArray bytes = enc.encode(one);
    return enc.hasError() ? 0 : bytes.size();
}

qsizetype gb18030Length(char32_t ucs)
{
    QStringEncoder enc("GB18030", QStringConverter::Flag::Stateless);
    const QByteArray bytes = enc.encode(QString::fromUcs4(&ucs, 1));
    return enc.hasError() || bytes.isEmpty() ? 4 : bytes.size();
}

} // namespace

qsizetype GbkByteLength(QStringView text)
{
    // Fast path: the whole text encodes without a fault (nearly always).
    QStringEncoder enc = gbkEncoder();
    const QByteArray bytes = enc.encode(text);
    if (!enc.hasError())
        return bytes.size();
    qsizetype total = 0;
    for (char32_t ucs : text.toUcs4()) {
        const qsizetype n = gbkLength(ucs);
        total += n ? n : gb18030Length(ucs);
    }
    return total;
}

QByteArray ToGbk(QStringView text)
{
    QStringEncoder enc = gbkEncoder();
    return enc.encode(text);
}

QString FromGbk(const QByteArray& bytes)
{
    QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}

bool GbkCodecAvailable()
{
    QStringEncoder enc = gbkEncoder();
    if (!enc.isValid())
        return false;
    // 张 is D5C5 in GBK.
    return enc.encode(QStringView(u"张")) == QByteArray("\xD5\xC5");
}
