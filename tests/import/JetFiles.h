#pragma once
// Jet files for the reader's tests, made by the tests themselves (no program on a Linux machine writes
// them): the RC4 that hides a Jet header's fields, and a Jet 4 file's database password.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <utility>

namespace jettest {

// RC4 over data in place; a Jet header hides its bytes from 0x18 on with the key 0x6b39dac7.
inline void Rc4(QByteArray& data, qsizetype from, qsizetype length, const QByteArray& key)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (qsizetype n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[from + n] = char(static_cast<unsigned char>(data[from + n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

inline QByteArray HeaderKey()
{
    QByteArray key(4, '\0');
    qToLittleEndian<quint32>(0x6b39dac7u, key.data());
    return key;
}

// The 40 bytes of a Jet 4 header's password field as the file keeps them (the header revealed): up to
// 20 UTF-16 characters, every 4 bytes XORed with the whole days of the creation date (the double at
// 0x72). With no password the field holds the mask alone.
inline QByteArray Jet4PasswordField(const QByteArray& revealedHeader, const QString& password)
{
    const auto created = qFromLittleEndian<double>(revealedHeader.constData() + 0x72);
    QByteArray mask(4, '\0');
    qToLittleEndian<qint32>(qint32(created), mask.data());
    QByteArray field = QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)
                           .leftJustified(40, '\0', true);
    for (int i = 0; i < 40; ++i)
        field[i] = char(field[i] ^ mask[i % 4]);
    return field;
}

// A Jet 4 file with a database password written into its header the way Jet 4 keeps it.
inline QByteArray WithJet4Password(QByteArray file, const QString& password)
{
    Rc4(file, 0x18, 128, HeaderKey());
    file.replace(0x42, 40, Jet4PasswordField(file, password));
    Rc4(file, 0x18, 128, HeaderKey());
    return file;
}

} // namespace jettest
