#pragma once
// The document behind the template designer: one template, the file it came from, every change as
// one step that can be undone and redone, the grid, and the page as the designer draws it. Windows
// edit a template only through here, so that every change is undoable and tests can drive it.

#include "reports/engine/DataSource.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/TemplateSources.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QPointF>
#include <optional>

struct Session;

namespace report {
class Report;
}

namespace design {

// An object by its band and its place in the band's list (its paint order).
struct ObjectRef {
    int band = -1;
    int index = -1;
    bool valid() const { return band >= 0 && index >= 0; }
    bool operator==(const ObjectRef&) const = default;
};

// The bands in the order a page prints them; the designer keeps a template's bands in this order.
int BandOrder(report::BandKind kind);
// "标题", "页眉", … as the designer names the band kinds.
QString BandCaption(report::BandKind kind);

class DesignDocument {
public:
    DesignDocument();

    // An empty A4 template with one data band.
    static report::ReportTemplate BlankTemplate();

    const report::ReportTemplate& templ() const { return m_t; }
    const report::ReportObject& object(ObjectRef ref) const;
    QString path() const { return m_path; }
    bool isModified() const { return m_modified; }
    // What the program gives the template, by its file name (a waybill for any other name).
    const templates::TemplateKind& kind() const;
    // The names the template reads that its kind does not give (see templates::UnknownNames).
    QStringList unknownNames() const;

    // Starts over on a template (no history).
    void reset(const report::ReportTemplate& t, const QString& path = {});
    // Reads a template file; throws AppError when it is missing or not one of ours, and then keeps
    // what it had.
    void load(const QString& path);
    // Writes to the file it came from (or `path`, which it then belongs to), through a temporary
    // file renamed over the old one; throws AppError when that fails. Templates are written only with
    // the right to edit them (RightDenied otherwise, the file untouched).
    void save(const Session& session);
    void saveAs(const Session& session, const QString& path);

    // ---- changes: each is one undo step
    void setTitle(const QString& title);
    void setPage(const report::PageSetup& page);
    // A band of a kind the template does not have yet, placed in page order; its index, or -1 when
    // the template already has one of that kind.
    int addBand(report::BandKind kind, double height = 20);
    // Takes height, data source, links, switches and label sheet from `settings`; objects stay.
    void changeBand(int band, const report::Band& settings);
    void removeBand(int band);
    // Every object of every band.
    qsizetype objectCount() const;
    // Adds an object to a band; a name another object holds gets a number added. Like paste, it
    // refuses (AppError) to take the template beyond MaxTemplateObjects or its picture pixels; so does
    // setBackground.
    ObjectRef addObject(int band, report::ReportObject object);
    // Replaces an object's settings; a name another object holds is refused (AppError).
    void changeObject(ObjectRef ref, const report::ReportObject& object);
    void moveObjects(const QList<ObjectRef>& refs, double dxMm, double dyMm);
    void setGeometry(ObjectRef ref, const QRectF& mm);
    // Puts an object into another band where it lies on the paper (kept inside the new band's top
    // edge); its new place, at the front of that band.
    // With `at`, the object's new place inside that band instead (one undo step all the same).
    ObjectRef moveToBand(ObjectRef ref, int band, std::optional<QPointF> at = std::nullopt);
    void removeObjects(QList<ObjectRef> refs);
    // Paint order: the front is the end of the band's list. Returns the object's new place.
    ObjectRef bringToFront(ObjectRef ref);
    ObjectRef sendToBack(ObjectRef ref);
    // Adds copies of objects to a band, a grid step down and right of the originals, named anew.
    QList<ObjectRef> paste(int band, const QList<report::ReportObject>& objects);
    void setBackground(const QImage& image, const QString& file = {});
    void clearBackground();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    void undo();
    void redo();

    // ---- the grid (a setting of the designer, not of the template)
    double gridMm() const { return m_grid; }
    void setGridMm(double mm) { m_grid = mm > 0 ? mm : 1; }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double snapped(double mm) const;

    // ---- the page as the designer shows it
    // Where each band starts on the paper (mm from the top edge): stacked from the top margin.
    QList<double> bandTops() const;
    // The band under a point of the paper, or -1.
    int bandAt(double yMm) const;
    // An object's box on the paper.
    QRectF paperRect(ObjectRef ref) const;
    // Every object once, in its band's place, its text as written (nothing evaluated); the background
    // is not part of it. A text reading a field the kind does not give is drawn in red.
    report::PreparedPage designPage() const;
    // A name no object has yet: prefix followed by the smallest free number.
    QString freeName(const QString& prefix) const;

private:
    void change(); // before every change: remembers the state for undo
    // Refuses (AppError) a change that takes the template beyond its objects or picture pixels.
    void requireRoomFor(qsizetype moreObjects, qint64 morePixels = 0, qint64 freedPixels = 0) const;
    report::Band& bandRef(int band);

    report::ReportTemplate m_t;
    QString m_path;
    bool m_modified = false;
    QList<report::ReportTemplate> m_undo;
    QList<report::ReportTemplate> m_redo;
    double m_grid = 2.5;
    bool m_snap = true;
};

// Sample rows for a preview: every data source the bands name, with three rows whose fields read
// as their own names, so that a layout can be judged before real data fills it. Given a kind, only
// the sources and fields the program gives: a name it does not give prints as it will on paper.
QHash<QString, report::DataSource> SampleSources(
    const report::ReportTemplate& t, const templates::TemplateKind* kind = nullptr);
void BindSampleData(report::Report& report, const templates::TemplateKind* kind = nullptr);

} // namespace design
