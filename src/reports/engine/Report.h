#pragma once
// The report engine: a template, the data sources bound to it by name, and the pages prepared from
// them.
//
// Texts of a template may hold, in square brackets:
//   [字段] or [frDBDataSet1."字段"]   a field of the current row (the band's own source first, then the
//                                     master's; a source named explicitly is read as named)
//   [SUM([字段])], [COUNT()]          sums and counts over the rows of the band's scope: in a footer
//                                     the current master row's detail rows, elsewhere all rows
//   [PAGE#], [TOTALPAGES#], [LINE#]   page number, page count, the row's number within its band
// A bracket that names nothing known is printed as it stands. Texts given by setText are literal.

#include "reports/engine/DataSource.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;

namespace report {

class Preparer;

// A field a text reads: [字段], [源."字段"], or the field of [SUM(…)] and [COUNT(…)].
struct FieldRef {
    QString source; // empty: the bands' sources are searched
    QString column;
};
// The fields a template text reads, as the engine parses it.
QList<FieldRef> FieldReferences(const QString& text);

// The most pages one report may have. Far more than any list of a shop fills, it stops a template that
// runs away (a tiny page under a stretching text) before it takes minutes and gigabytes.
inline constexpr int MaxReportPages = 10000;

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Loads a template file; throws AppError naming the file when it is missing or not one of ours,
    // and then keeps what it held before. Forgets texts set and pages prepared.
    void load(const QString& path);
    void setTemplate(ReportTemplate t);
    const ReportTemplate& reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }

    ReportObject* findObject(const QString& name);
    // Replaces the whole text of the named object; it is printed as given. False when the template
    // has no such object: the name is remembered (missingObjects) and the report prints without it.
    bool setText(const QString& name, const QString& text);
    QStringList missingObjects() const { return m_missing; }

    // Binds a data source under the name the template's bands use; a later bind replaces it.
    void bind(const QString& name, DataSource source);
    void clearData();
    const DataSource* source(const QString& name) const;

    // Prepares every page at once.
    void prepare();
    // Prepares in steps, so that a window stays responsive: start, then call prepareStep until it
    // returns true. Pages prepared so far can be shown meanwhile.
    void startPrepare();
    // Throws AppError when the report cannot be finished (more than MaxReportPages pages, a label
    // sheet without a step, a sum too large); the pages prepared so far are dropped then. `bands`
    // counts bands of up to 100 objects; a band with more counts for more.
    bool prepareStep(int bands = 200);
    bool isPreparing() const { return m_preparer != nullptr; }
    // Takes pages prepared earlier (a saved report) in place of the template: the report then holds
    // them as prepared, with an empty template of that title.
    void setPreparedPages(QList<PreparedPage> pages, const QString& title);
    bool isPrepared() const { return m_prepared; }

    const QList<PreparedPage>& pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    // What could not be printed as the template asks (a bar code that cannot be encoded, a source
    // that is not bound); the report is printed all the same.
    QStringList warnings() const { return m_warnings; }

    // Paints a prepared page at the real size of the painter's device, from its origin.
    void render(int page, QPainter* painter) const;

private:
    friend class Preparer;
    void invalidate();

    ReportTemplate m_template;
    QString m_fileName;
    QStringList m_missing;
    QHash<QString, DataSource> m_sources; // by lower-case name
    QList<PreparedPage> m_pages;
    QStringList m_warnings;
    std::unique_ptr<Preparer> m_preparer;
    bool m_prepared = false;
};

} // namespace report
