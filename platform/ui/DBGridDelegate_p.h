#pragma once
// The grid's cells: how each is drawn and what its tool tip shows, for the grid and its
// frozen overlay. With the painted record as the data set's active one, the grid's
// cell-parameter event and then the column's give the font, background and text; the
// grid's own drawing (unless switched off) and its cell-drawing event follow. An error of
// an event while painting is reported after the paint, once while the same error repeats.

#include "platform/ui/DBGridEh.h"

#include <QString>
#include <QStyledItemDelegate>

#include <exception>

class QAbstractItemView;
class QHelpEvent;

namespace plat {

class DBGridEh::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(64, m_grid->defaultRowHeight());
    }
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }

    // A tool tip event on one of the grid's views: a cut cell text shows whole.
    bool toolTip(QAbstractItemView *view, QHelpEvent *e) const;
    // New rows: an event's error is worth a report again.
    void forgetReportedError() { m_reportedError.clear(); }

private:
    void paintCell(QPainter *p, const QRect &rect, int column, int row, GridDrawState state) const;
    void fillCellParams(ColumnEh *col, GridDrawState state, bool hasRecord, ColCellParamsEh &params) const;
    void paintFailed(std::exception_ptr e) const;

    DBGridEh *m_grid;
    mutable QString m_reportedError;
};

} // namespace plat
