#pragma once
// Our small INI file: sections in brackets, one "key=value" line per key. Sections and keys are found
// regardless of case; every other line (comments, unknown keys) is kept as it was. A file is read as
// UTF-8, or as GBK when its bytes are not valid UTF-8, and written back in the encoding it was read in
// (with its line ends); a new file is UTF-8.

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
