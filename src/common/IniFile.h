#pragma once
// Our small INI file: sections in brackets, one "key=value" line per key. Sections and keys are found
// regardless of case; every other line (comments, unknown keys) is kept as it was.
// A file is read as UTF-8 behind a byte order mark; else as GBK when its bytes are not valid UTF-8, or
// when every line break is CR LF (as the earlier builds' settings files, written by the system's profile
// functions in GBK) and its UTF-8 reading is not far likelier as a shop's text ("卢" is UTF-8 "¬" too,
// but UTF-8 "張偉" that another editor wrote is GBK "寮靛亯"); else as UTF-8 (this build's files, LF
// lines).
// A file is written back in the encoding it was read in, with its line ends; a new file is UTF-8.
// Whatever is written reads back as written: bytes the reader would take otherwise (UTF-8 "é" in a file
// of CR LF lines is GBK "茅", a name GBK has no code for) are written as UTF-8 behind a byte order mark.

#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(QString path);

    // False when the file does not exist or cannot be read; the object is then empty.
    bool load();
    // False when the file cannot be written. The file is written owner-only (0600).
    bool save() const;

    const QString& path() const { return m_path; }
    bool isGbk() const { return m_gbk; }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The default also when the value is not a whole number ("0x" marks a hexadecimal one).
    int intValue(const QString& section, const QString& key, int defaultValue = 0) const;
    // False, and nothing changes, when the section, key or value holds a line break: written out it
    // would start a line of its own, a key or a section that wins over the real one.
    bool setValue(const QString& section, const QString& key, const QString& value);
    void setIntValue(const QString& section, const QString& key, int value);
    QStringList sections() const;

private:
    // Index of the section's header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the key's line inside the section starting after header, or -1.
    qsizetype findKey(qsizetype header, const QString& key) const;
    qsizetype sectionEnd(qsizetype header) const;

    QString m_path;
    QStringList m_lines;
    bool m_gbk = false;
    bool m_crlf = false;
    bool m_bom = false;
};
