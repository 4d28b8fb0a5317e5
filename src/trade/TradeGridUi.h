#pragma once
// The trade grid both trade list windows are built on (the three step lists and the trade search): the
// paged trade list with its search box, the goods lines and remarks of the current trade, the record
// panels, title sort, and a reload that stays on the trade the operator was looking at. Each window
// supplies where its remarks are read and written and adds its own pieces when a row is shown.

#include "common/SqlListModel.h"

#include <QObject>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace trade {

struct TradeListQuery;

class TradeGrid : public QObject {
    Q_OBJECT

public:
    // Roles of the trade grid besides the usual ones: the colours of a selected row, which the grid
    // draws instead of the style's highlight so the row's rule colour stays readable.
    static constexpr int SelectedForegroundRole = Qt::UserRole + 1;
    static constexpr int SelectedBackgroundRole = Qt::UserRole + 2;

    struct Parts {
        QTableView* trades;
        QTableView* goods;
        QPlainTextEdit* remarks;
        QLabel* countPanel; // "总记录：n条"
        QLabel* rowPanel;   // "当前第：k条"
        QComboBox* modes;   // the search modes
        QLineEdit* findText;
    };

    struct Remarks {
        std::function<QString(const QString& tradeNo)> read;
        std::function<void(const QString& tradeNo, const QString& text)> write;
    };

    TradeGrid(QWidget* owner, const Parts& parts, const QList<ListColumn>& goodsColumns);

    // Columns of the trade grid, the fields read besides them, and the rule colours of a row.
    void setColumns(const QList<ListColumn>& columns, const QStringList& extraFields,
                    std::function<QVariant(const SqlListModel&, int row, int role)> rowRole);
    void setRemarks(Remarks remarks) { m_remarks = std::move(remarks); }
    // The search box: Enter and the search button run `search`; choosing or typing "显示全部" runs `showAll`.
    void setUpSearch(std::function<void()> search, std::function<void()> showAll);
    // Called after a row (or no row) is shown, for the window's own pieces.
    std::function<void()> rowShown;

    SqlListModel* model() const { return m_model; }
    SqlListModel* goods() const { return m_goods; }

    int currentRow() const; // -1 on an empty list
    bool hasCurrentTrade() const { return currentRow() >= 0; }
    QString currentTradeNo() const;
    QVariant currentValue(const QString& field) const;

    void open(const TradeListQuery& query);
    // Reads the search box; a search text the mode refuses empties the box and is shown as the error.
    void search(const std::function<TradeListQuery(const QString& mode, const QString& text)>& build,
                bool notFoundMessage);
    void sortByTitle(int column);
    // The same query again; the same trade, or the row that took its place when it left.
    void reloadKeepingTrade();
    // The same reload after an action that cannot have taken its trade off the list (refused because
    // the trade moved on or was gone, or a dialog that edits the trade where it stands): a row that took
    // the trade's place got there by another station, no choice of the operator, so the next action
    // asks first.
    void reloadInPlace();
    // The trade an action of the list is about: the current trade, as the operator last saw it there.
    // When a reload put another trade in the current row since (the one shown left the list, and not
    // by an action of this list), the operator is told which trade is current now and nothing is done;
    // false too on an empty list.
    bool tradeForAction();
    // Makes the row current as the operator's choice.
    void selectRow(int row);
    void showCurrentRow();
    // Runs an action on the list; a trade that moved on meanwhile is said so and the list reloads (after
    // a refusal).
    bool act(const std::function<void()>& work);
    // The remarks of the shown trade, when changed (row change, focus out, close).
    bool saveRemarks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Parts m_parts;
    SqlListModel* m_model;
    SqlListModel* m_goods;
    Remarks m_remarks;
    QString m_remarksTradeNo; // the trade the remarks show
    bool m_selecting = false;
    QVariant m_seenKey; // the trade the operator chose or was shown last
    QVariant m_actedKey; // the trade the last action was about, until the operator chooses another
    QVariant m_placing; // the trade a title click looks for in the new order (SqlListModel::locateKey)
    void setSeen(); // the current trade is the one the operator looks at
    void placeAt(int row); // makes the row current and shows it
};

// Sets a list grid's column widths from its model and fits them to the titles.
void SizeListColumns(QTableView* grid, const SqlListModel* model);

} // namespace trade
