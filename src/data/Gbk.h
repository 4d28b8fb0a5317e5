#pragma once
// The GBK code page of the old data: text limits count its bytes, the mnemonic code reads its codes,
// and some exports are written in it.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Bytes of the text in GBK: one for ASCII, two for a Chinese character; a character outside GBK
// counts as its GB18030 length (four bytes, or two).
qsizetype GbkByteLength(QStringView text);

// The text in GBK; a character outside GBK becomes "?".
QByteArray ToGbk(QStringView text);
QString FromGbk(const QByteArray& bytes);

// False when this Qt cannot encode GBK (it needs ICU); everything above then gives wrong results.
bool GbkCodecAvailable();
