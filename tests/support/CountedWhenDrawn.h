#pragma once
// Whether a list had its total when its view was first drawn after this is made: the operator should
// see the first rows before the count of the rest begins.

#include "common/SqlListModel.h"

#include <QAbstractItemView>
#include <QEvent>
#include <optional>

class CountedWhenDrawn final : public QObject {
public:
    CountedWhenDrawn(QAbstractItemView& view, const SqlListModel& model) : m_model(model)
    {
        view.viewport()->installEventFilter(this);
    }
    // Empty until the view has been drawn.
    std::optional<bool> counted;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !counted)
            counted = m_model.totalFinal();
        return false;
    }

private:
    const SqlListModel& m_model;
};
