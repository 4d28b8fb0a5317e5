#pragma once
// The drawing surface of the template designer: the paper in millimetres, the background form, the
// bands and the objects as they will print, and one handle item per object for choosing, moving
// (with the mouse, all chosen objects together) and resizing (by its eight handles).

#include "reports/TemplateDesign.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

class DesignScene : public QGraphicsScene {
    Q_OBJECT

public:
    DesignScene(design::DesignDocument& doc, QObject* parent = nullptr);

    design::DesignDocument& document() { return m_doc; }
    // Builds the items anew from the document and chooses `selected`.
    void rebuild(const QList<design::ObjectRef>& selected);
    QList<design::ObjectRef> selectedRefs() const;

    // From the items, at the end of a drag: the document takes the change and the scene is rebuilt
    // once the mouse event is over (an item never deletes itself in its own handler).
    void finishMove(design::ObjectRef grabbed, QPointF deltaMm);
    void finishResize(design::ObjectRef ref, const QRectF& paperMm);

Q_SIGNALS:
    void documentChanged();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    design::DesignDocument& m_doc;
    report::PreparedPage m_page;
};

class DesignObjectItem : public QGraphicsItem {
public:
    DesignObjectItem(design::ObjectRef ref, const QRectF& paperMm);

    design::ObjectRef ref() const { return m_ref; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // The handle under a point in item coordinates: 0 to 7 clockwise from the top-left, or -1.
    int handleAt(const QPointF& p) const;
    QRectF handleRect(int handle) const;

    design::ObjectRef m_ref;
    QRectF m_box; // item coordinates, the object's box (at least a hair wide)
    QPointF m_pressPos;
    int m_handle = -1;
};
