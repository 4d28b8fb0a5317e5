/*
 * Draws a report template page in millimetre scene units and turns mouse drags on its objects into
 * edits of the design document. rebuild makes one item per object, each knowing only its band and
 * index, and keeps the prepared page that drawBackground paints beneath them; the items add just
 * frames and handles. A drag changes only the item until the button is released, when finishMove
 * or finishResize snaps the result and writes it to the document. The signal that follows waits
 * for the event loop, because a rebuild deletes the very item whose handler is still running.
 */
#include "reports/TemplateDesignWidget.h"

#include "reports/engine/ReportRender.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using design::ObjectRef;

namespace {

// In scene millimetres, so the handles grow and shrink with the zoom.
constexpr double HandleMm = 1.6;
constexpr double MinimumMm = 0.8; // the smallest box a handle leaves, so the object stays reachable

} // namespace

DesignScene::DesignScene(design::DesignDocument& doc, QObject* parent)
    : QGraphicsScene(parent)
    , m_doc(doc)
{
}

// Needed after a change that adds, removes or reorders objects, since the items address them by
// position and would otherwise point at the wrong ones.
void DesignScene::rebuild(const QList<ObjectRef>& selected)
{
    // Deletes the old items, so no item pointer survives this call and the selection has to be set
    // again from the refs.
    clear();
    const report::ReportTemplate& t = m_doc.templ();
    const QSizeF paper = t.page.paperSize();
    // Leaves 10 mm around the paper: a 210 x 297 sheet gives a scene of 230 x 317.
    setSceneRect(-10, -10, paper.width() + 20, paper.height() + 20);
    m_page = m_doc.designPage();
    for (int b = 0; b < t.bands.size(); ++b) {
        for (int i = 0; i < t.bands[b].objects.size(); ++i) {
            const ObjectRef ref { b, i };
            auto* item = new DesignObjectItem(ref, m_doc.paperRect(ref));
            // Later bands lie above earlier ones, and list order decides within a band: object 3
            // of band 1 gets 10003. This holds up to 10000 objects in a band.
            item->setZValue(b * 10000 + i);
            addItem(item);
            item->setSelected(selected.contains(ref));
        }
    }
    update();
}

QList<ObjectRef> DesignScene::selectedRefs() const
{
    QList<ObjectRef> refs;
    for (QGraphicsItem* item : selectedItems())
        if (auto* o = dynamic_cast<DesignObjectItem*>(item))
            refs.append(o->ref());
    // selectedItems comes in no particular order; sorting gives callers band order, then paint
    // order.
    std::sort(refs.begin(), refs.end(),
        [](const ObjectRef& a, const ObjectRef& b) { return std::tie(a.band, a.index) < std::tie(b.band, b.index); });
    return refs;
}

void DesignScene::finishMove(ObjectRef grabbed, QPointF deltaMm)
{
    // The grabbed object lands on the grid; the others keep their distance to it.
    const report::ReportObject& o = m_doc.object(grabbed);
    // The shift is taken from the snapped position, not from the mouse: with x = 3 and a drag of
    // 4.2, 7.2 may snap to 7.5, making dx 4.5.
    const double dx = m_doc.snapped(o.x + deltaMm.x()) - o.x;
    const double dy = m_doc.snapped(o.y + deltaMm.y()) - o.y;
    const QList<ObjectRef> refs = selectedRefs();
    // One object dragged across a band's edge goes into the band it was dropped on.
    // (By the object's own origin: a line drawn upwards starts at its lower end.)
    const QList<double> tops = m_doc.bandTops();
    // With band tops at 10 and 40, an object at y = 5 moved by 30 has its origin at 45 on the
    // paper, so it lands 5 mm into the second band.
    const double originY = tops.at(grabbed.band) + o.y + dy;
    // Several selected objects stay in their own bands, as does a single one dropped outside every
    // band (-1).
    const int target = refs.size() == 1 ? m_doc.bandAt(originY) : grabbed.band;
    if (target >= 0 && target != grabbed.band) {
        const ObjectRef moved
            = m_doc.moveToBand(grabbed, target, QPointF(o.x + dx, m_doc.snapped(originY - tops.at(target))));
        // Moving to another band changes the object's ref, so the scene is rebuilt with the new
        // ref selected before listeners hear of it.
        QTimer::singleShot(0, this, [this, moved] {
            rebuild({ moved });
            Q_EMIT documentChanged();
        });
        return;
    }
    m_doc.moveObjects(refs, dx, dy);
    QTimer::singleShot(0, this, &DesignScene::documentChanged);
}

void DesignScene::finishResize(ObjectRef ref, const QRectF& paperMm)
{
    // Boxes are stored relative to the body's left edge and their band's top: with those at 10 and
    // 40, a paper position of (25, 52) becomes (15, 12).
    const QPointF origin(m_doc.templ().page.body().left(), m_doc.bandTops().at(ref.band));
    const QRectF r = paperMm.translated(-origin);
    QRectF snapped(QPointF(m_doc.snapped(r.left()), m_doc.snapped(r.top())),
        QPointF(m_doc.snapped(r.right()), m_doc.snapped(r.bottom())));
    // Both edges can snap to the same grid line and leave no width; the unsnapped size is then
    // used, but at least MinimumMm. Lines are exempt because a level or upright one has a zero
    // side.
    if (m_doc.object(ref).type != report::ObjectType::Line) {
        if (snapped.width() < MinimumMm)
            snapped.setWidth(std::max(MinimumMm, r.width()));
        if (snapped.height() < MinimumMm)
            snapped.setHeight(std::max(MinimumMm, r.height()));
    }
    m_doc.setGeometry(ref, snapped);
    QTimer::singleShot(0, this, &DesignScene::documentChanged);
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0xa0, 0xa0, 0xa0));
    const report::ReportTemplate& t = m_doc.templ();
    const QRectF paper(QPointF(0, 0), t.page.paperSize());
    painter->fillRect(paper, Qt::white);
    // The scanned form is only a guide for placing the fields; it never reaches the printout.
    if (!t.background.isNull())
        painter->drawImage(paper, t.background);

    // Width 0 makes a cosmetic pen, one pixel wide at any zoom.
    QPen guide(QColor(0x70, 0x90, 0xc0), 0);
    guide.setStyle(Qt::DotLine);
    painter->setPen(guide);
    painter->setBrush(Qt::NoBrush);
    const QRectF body = t.page.body();
    painter->drawRect(body);

    // The number of points grows with the square of the fineness, so a grid below 1 mm is not
    // drawn.
    if (m_doc.snapToGrid() && m_doc.gridMm() >= 1) {
        painter->setPen(QPen(QColor(0xd8, 0xd8, 0xe8), 0));
        const double g = m_doc.gridMm();
        for (double x = body.left(); x <= body.right(); x += g)
            for (double y = body.top(); y <= body.bottom(); y += g)
                painter->drawPoint(QPointF(x, y));
    }

    const QList<double> tops = m_doc.bandTops();
    QFont caption(report::MapFontFamily(u"宋体"_s));
    caption.setPixelSize(3);
    painter->setFont(caption);
    for (int b = 0; b < t.bands.size(); ++b) {
        const report::Band& band = t.bands[b];
        const QRectF r(body.left(), tops[b], body.width(), band.height);
        painter->setPen(guide);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->setPen(QColor(0x50, 0x70, 0xa0));
        QString text = design::BandCaption(band.kind);
        if (!band.dataSource.isEmpty())
            text += u"：%1"_s.arg(band.dataSource);
        // The caption sits in the left margin, right-aligned; the minimum width keeps the box
        // valid when the margin is nearly zero, and long text may run out of it.
        painter->drawText(QRectF(0, r.top(), std::max(1.0, body.left() - 0.5), 4),
            Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, text);
    }

    painter->save();
    constexpr double PixelsPerMm = 10;
    painter->scale(1 / PixelsPerMm, 1 / PixelsPerMm);
    // The page is rendered at 10 units per mm under a scale of 1/10, so 25 mm becomes 250 and ends
    // up as 25 scene units again.
    report::RenderPage(m_page, *painter, PixelsPerMm);
    painter->restore();
}

DesignObjectItem::DesignObjectItem(ObjectRef ref, const QRectF& paperMm)
    : m_ref(ref)
{
    setFlags(ItemIsSelectable | ItemIsMovable);
    setAcceptHoverEvents(true);
    setPos(paperMm.topLeft());
    // Widened to 0.6 mm so that a thin line can still be hit with the mouse.
    m_box = QRectF(0, 0, std::max(paperMm.width(), 0.6), std::max(paperMm.height(), 0.6));
}

QRectF DesignObjectItem::boundingRect() const
{
    // Handles stick out half their size beyond the box; painting outside this rectangle would
    // leave traces behind.
    return m_box.adjusted(-HandleMm, -HandleMm, HandleMm, HandleMm);
}

// Handles are numbered 0 to 7 clockwise from the top left; the switch in mouseMoveEvent and the
// cursor table in hoverMoveEvent rely on this order.
QRectF DesignObjectItem::handleRect(int handle) const
{
    const QRectF b = m_box;
    const QPointF centres[] = { b.topLeft(), { b.center().x(), b.top() }, b.topRight(), { b.right(), b.center().y() },
        b.bottomRight(), { b.center().x(), b.bottom() }, b.bottomLeft(), { b.left(), b.center().y() } };
    return QRectF(centres[handle] - QPointF(HandleMm / 2, HandleMm / 2), QSizeF(HandleMm, HandleMm));
}

// Where handles overlap on a small box, the lowest number wins.
int DesignObjectItem::handleAt(const QPointF& p) const
{
    if (!isSelected())
        return -1;
    for (int h = 0; h < 8; ++h)
        if (handleRect(h).contains(p))
            return h;
    return -1;
}

void DesignObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter->setPen(QPen(QColor(0x20, 0x60, 0xd0), 0));
        painter->drawRect(m_box);
        painter->setBrush(QColor(0x20, 0x60, 0xd0));
        for (int h = 0; h < 8; ++h)
            painter->drawRect(handleRect(h));
    } else {
        QPen pen(QColor(0xb0, 0xb0, 0xb0), 0);
        pen.setStyle(Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(m_box);
    }
}

void DesignObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressPos = pos();
    m_handle = event->button() == Qt::LeftButton ? handleAt(event->pos()) : -1;
    // The base class is skipped, so grabbing a handle neither moves the item nor changes the
    // selection.
    if (m_handle >= 0) {
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DesignObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_handle < 0) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    // Has to come before m_box changes, because boundingRect depends on it and the scene's index
    // would go stale.
    prepareGeometryChange();
    const QPointF p = event->pos();
    QRectF b = m_box;
    switch (m_handle) {
    case 0:
        b.setTopLeft(p);
        break;
    case 1:
        b.setTop(p.y());
        break;
    case 2:
        b.setTopRight(p);
        break;
    case 3:
        b.setRight(p.x());
        break;
    case 4:
        b.setBottomRight(p);
        break;
    case 5:
        b.setBottom(p.y());
        break;
    case 6:
        b.setBottomLeft(p);
        break;
    case 7:
        b.setLeft(p.x());
        break;
    }
    // Dragging an edge past the opposite one would give a negative size; normalizing swaps the
    // edges. The item's position stays put, so the box may no longer start at (0, 0).
    m_box = b.normalized();
    update();
}

void DesignObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    auto* s = static_cast<DesignScene*>(scene());
    if (m_handle >= 0) {
        m_handle = -1;
        s->finishResize(m_ref, m_box.translated(pos()));
        event->accept();
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
    // A plain click leaves the position unchanged and so adds no undo step.
    if (pos() != m_pressPos)
        s->finishMove(m_ref, pos() - m_pressPos);
}

void DesignObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    static const Qt::CursorShape shapes[] = { Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor };
    const int h = handleAt(event->pos());
    setCursor(h >= 0 ? shapes[h] : Qt::SizeAllCursor);
    QGraphicsItem::hoverMoveEvent(event);
}
