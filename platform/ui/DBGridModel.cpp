/*
 * Presents the data set's records to the grid's views as table rows, with the columns supplying
 * texts, alignment and check states. Nothing is cached here: each request goes to the column and
 * the data set, and just the row count is held in m_rows.
 */
#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"

namespace plat {

DBGridModel::DBGridModel(DBGridEh *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->m_columns->count();
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    ColumnEh *c = m_grid->m_columns->at(index.column());
    DataSet *ds = m_grid->dataSet();
    // m_rows is held apart from the data set, so a row beyond its present record count reads as
    // blank.
    if (!c || !ds || !ds->active() || index.row() >= ds->recordCount())
        return QVariant();
    // Model rows count from 0 and records from 1: row 0 is record 1.
    const int recNo = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return c->displayTextAt(recNo);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c->alignment() | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (c->kind() != ColumnKind::CheckBox)
            return QVariant();
        // Any state other than Checked shows as unchecked.
        return c->checkStateFor(c->field(), recNo) == CheckBoxState::Checked ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return QVariant();
    ColumnEh *c = m_grid->m_columns->at(section);
    if (!c)
        return QVariant();
    if (role == Qt::DisplayRole)
        return c->title()->caption();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c->title()->alignment() | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither editable nor user checkable, so the views do not open editors or toggle check boxes
    // on their own.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace plat
