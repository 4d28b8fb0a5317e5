#pragma once
// Random damage for the tests of readers of outside files: a few changes of the kinds that reach a
// reader's corners, drawn from a seeded generator so that a failing case can be made again.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <iterator>

namespace testsupport {

// The seeds a damaged-file test walks: 1 to fixed every run, and QUORVEL_FUZZ_SEEDS=n more drawn at
// random (each shown in its row's name, so that one that fails can join the fixed rows).
inline QList<quint32> FuzzSeeds(quint32 fixed)
{
    QList<quint32> seeds;
    for (quint32 s = 1; s <= fixed; ++s)
        seeds << s;
    bool ok = false;
    const int extra = qEnvironmentVariableIntValue("QUORVEL_FUZZ_SEEDS", &ok);
    const quint32 base = QRandomGenerator::global()->generate();
    for (int i = 0; ok && i < extra; ++i)
        seeds << base + quint32(i);
    return seeds;
}

// A few changes of the kinds that reach a reader's corners: a byte, a length or offset field set to
// an edge value, a stretch copied over another place, a stretch doubled, the file cut short.
inline QByteArray Mutate(QByteArray bytes, QRandomGenerator& random)
{
    const int changes = 1 + int(random.bounded(6));
    for (int c = 0; c < changes && bytes.size() > 8; ++c) {
        const qsizetype size = bytes.size();
        const qsizetype at = qsizetype(random.bounded(quint64(size)));
        switch (random.bounded(6)) {
        case 0:
            bytes[at] = char(random.bounded(256));
            break;
        case 1: {
            static const quint32 edges[]
                = { 0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff };
            const quint32 v = edges[random.bounded(int(std::size(edges)))];
            const int width = random.bounded(2) ? 2 : 4;
            for (int i = 0; i < width && at + i < size; ++i)
                bytes[at + i] = char((v >> (8 * i)) & 0xff);
            break;
        }
        case 2: {
            const qsizetype length = 1 + qsizetype(random.bounded(quint64(qMin<qsizetype>(size / 4, 4096))));
            const qsizetype from = qsizetype(random.bounded(quint64(size - qMin(length, size - 1))));
            const QByteArray piece = bytes.mid(from, length);
            for (qsizetype i = 0; i < piece.size() && at + i < size; ++i)
                bytes[at + i] = piece[i];
            break;
        }
        case 3: {
            const qsizetype length = 1 + qsizetype(random.bounded(quint64(qMin<qsizetype>(size - at, 512))));
            bytes.insert(at, bytes.mid(at, length));
            break;
        }
        case 4:
            bytes.truncate(qMax<qsizetype>(8, at));
            break;
        default:
            for (int i = 0; i < 16 && at + i < size; ++i)
                bytes[at + i] = char(random.bounded(256));
            break;
        }
    }
    return bytes;
}

// For a text format: one number of the text made an edge value (huge, negative, zero, fractional),
// then the byte damage above at one time in two.
inline QByteArray MutateText(QByteArray text, QRandomGenerator& random)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    static const char* const edges[] = {"0", "-1", "1e308", "-1e308", "1e999", "2147483648", "4294967296",
                                        "9007199254740993", "0.0000001", "100000000", "-2147483649"};
    QList<QPair<qsizetype, qsizetype>> spans;
    const QString asText = QString::fromLatin1(text);
    for (auto it = number.globalMatch(asText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        spans.append({m.capturedStart(), m.capturedLength()});
    }
    const int changes = 1 + int(random.bounded(3));
    for (int c = 0; c < changes && !spans.isEmpty(); ++c) {
        const auto [at, length] = spans.takeAt(random.bounded(int(spans.size())));
        // Later spans first keep the earlier ones' places right: take from the end when possible.
        text.replace(at, length, edges[random.bounded(int(std::size(edges)))]);
        spans.erase(std::remove_if(spans.begin(), spans.end(), [&](const auto& s) { return s.first > at; }),
                    spans.end());
    }
    return random.bounded(2) ? Mutate(text, random) : text;
}

} // namespace testsupport
