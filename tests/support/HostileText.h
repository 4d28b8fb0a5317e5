#pragma once
// Values outside text may carry that Qt's HTML layout would act on: a picture read from /dev/zero or
// from a fifo, tables nested deeper than anyone lays out, a link to a local file. "FIFO" in a value
// stands for the path of a fifo, which a HostileFifo makes and puts in.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <sys/stat.h>

namespace testsupport {

// A row for each hostile value, after the column `what` when there is one.
inline void AddHostileRows(const char* what = nullptr)
{
    using namespace Qt::Literals::StringLiterals;
    const std::pair<const char*, QString> values[] = {
        {"picture from /dev/zero", u"<img src=\"/dev/zero\">"_s},
        {"picture from a fifo", u"<img src=\"FIFO\">"_s},
        {"40 nested tables", u"<table><tr><td>"_s.repeated(40) + u"x"_s},
        {"link to a local file", u"<a href=\"file:///etc/passwd\">x</a>"_s},
    };
    for (const auto& [name, value] : values) {
        if (what)
            QTest::addRow("%s: %s", what, name) << QString::fromLatin1(what) << value;
        else
            QTest::newRow(name) << value;
    }
}

// A fifo nobody writes to: reading it blocks for good.
class HostileFifo {
public:
    HostileFifo() : m_path(m_dir.filePath(QStringLiteral("fifo")))
    {
        m_made = m_dir.isValid() && mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }

    bool isValid() const { return m_made; }
    const QString& path() const { return m_path; }
    // The value with "FIFO" standing for this fifo's path.
    QString resolve(QString value) const { return value.replace(QStringLiteral("FIFO"), m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_made = false;
};

} // namespace testsupport
