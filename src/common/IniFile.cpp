#include "common/IniFile.h"

#include "common/GbkOrUtf8.h"
#include "common/OwnerFile.h"
#include "data/Gbk.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isHeader(const QString& line) { return line.trimmed().startsWith(u'['); }

QString headerName(const QString& line)
{
    const QString t = line.trimmed();
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The key of a "key=value" line, or an empty text for any other line.
QString keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return {};
    const qsizetype eq = t.indexOf(u'=');
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}

QString valueOf(const QString& line)
{
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

// The text of a settings file's bytes after any byte order mark (bom: there was one), and whether
// they are GBK.
QString Decode(QByteArrayView bytes, bool bom, bool* gbk)
{
    const textcode::Reading utf8 = textcode::ReadUtf8(bytes);
    *gbk = utf8.faults > 0;
    if (*gbk)
        return FromGbk(bytes.toByteArray());
    // Valid UTF-8 and a file whose line breaks are all CR LF: the earlier builds' GBK, unless UTF-8
    // reads far better (a traditional or Korean name another editor wrote). This build's own files
    // end their lines in LF (the shipped file does) or stand behind a byte order mark.
    if (!bom && textcode::CrLfLines(bytes)) {
        textcode::Reading gbkReading = textcode::ReadGbk(bytes);
        if (gbkReading.faults == 0 && gbkReading.text != utf8.text
            && textcode::GbkIsTheText(bytes, utf8, gbkReading, textcode::Origin::Settings)) {
            *gbk = true;
            return std::move(gbkReading.text);
        }
    }
    return utf8.text;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load()
{
    m_lines.clear();
    m_gbk = m_crlf = m_bom = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    QString text = Decode(bytes, m_bom, &m_gbk);
    m_crlf = text.contains(u"\r\n"_s);
    text.replace(u"\r\n"_s, u"\n"_s);
    m_lines = text.split(u'\n');
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save() const
{
    QString text = m_lines.join(m_crlf ? u"\r\n"_s : u"\n"_s);
    text += m_crlf ? u"\r\n"_s : u"\n"_s;
    QByteArray bytes = m_gbk ? ToGbk(text) : text.toUtf8();
    bool gbk = false;
    if (m_bom)
        bytes.prepend("\xEF\xBB\xBF");
    else if (Decode(bytes, false, &gbk) != text)
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
    // Settings files name servers, accounts and the shop's data: only their owner reads them, from
    // the first byte on (the new file replaces the old one whole).
    return WriteOwnerFile(m_path, bytes);
}

qsizetype IniFile::findSection(const QString& section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i]) && headerName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i]))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (keyOf(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const qsizetype header = findSection(section);
    const qsizetype line = header < 0 ? -1 : findKey(header, key);
    return line < 0 ? defaultValue : valueOf(m_lines[line]);
}

int IniFile::intValue(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = value(section, key);
    bool ok = false;
    int result = 0;
    if (text.startsWith(u"0x"_s, Qt::CaseInsensitive) && text.size() > 2)
        result = text.mid(2).toInt(&ok, 16);
    else
        result = text.toInt(&ok, 10);
    return ok ? result : defaultValue;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    for (const QString* text : {&section, &key, &value})
        if (text->contains(u'\n') || text->contains(u'\r'))
            return false;
    const QString line = key + u'=' + value;
    qsizetype header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        m_lines.append(line);
        return true;
    }
    const qsizetype existing = findKey(header, key);
    if (existing >= 0) {
        m_lines[existing] = keyOf(m_lines[existing]) + u'=' + value;
        return true;
    }
    // After the section's last non-blank line.
    qsizetype at = sectionEnd(header);
    while (at > header + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
    return true;
}

void IniFile::setIntValue(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value)); // a number holds no line break
}

QStringList IniFile::sections() const
{
    QStringList result;
    for (const QString& line : m_lines)
        if (isHeader(line))
            result.append(headerName(line));
    return result;
}
