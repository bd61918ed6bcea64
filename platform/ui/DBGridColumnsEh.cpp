/*
 * Keeps the grid's ordered column list and the Qt model in step: each change to the list sits
 * between the model's begin and end calls, and the grid's layout is applied after the end call.
 * Adding, inserting or removing a column by code clears m_default; while it is set, the grid
 * refills the list from the data set's visible fields through rebuildDefault().
 */
#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"

namespace plat {

DBGridColumnsEh::DBGridColumnsEh(DBGridEh *grid) : QObject(grid), m_grid(grid) {}

ColumnEh *DBGridColumnsEh::add()
{
    return insertColumn(count(), true);
}

ColumnEh *DBGridColumnsEh::insert(int index)
{
    return insertColumn(qBound(0, index, count()), true);
}

ColumnEh *DBGridColumnsEh::insertColumn(int index, bool byCode)
{
    if (byCode)
        m_default = false;
    DBGridModel *m = m_grid->m_model;
    m->beginInsertColumns(QModelIndex(), index, index);
    auto *c = new ColumnEh(m_grid);
    m_columns.insert(index, c);
    m->endInsertColumns();
    m_grid->columnLayoutChanged();
    return c;
}

void DBGridColumnsEh::detach(ColumnEh *c)
{
    const int i = m_columns.indexOf(c);
    if (i < 0)
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), i, i);
    m_columns.removeAt(i);
    m->endRemoveColumns();
    c->m_grid = nullptr;
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::remove(ColumnEh *c)
{
    // The list is not edited here; detach() is what takes a single column out of it.
    if (m_columns.contains(c)) {
        m_default = false;
        delete c;
    }
}

void DBGridColumnsEh::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // Moving column 1 to 3 gives Qt the destination 4, while the list itself takes 3.
    DBGridModel *m = m_grid->m_model;
    // Qt's destination is the position before which the column lands.
    m->beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_columns.move(from, to);
    m->endMoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::clear()
{
    if (m_columns.isEmpty())
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), 0, count() - 1);
    const QList<ColumnEh *> old = m_columns;
    m_columns.clear();
    for (ColumnEh *c : old) {
        // Cut loose first, so that a dying column has no grid to call in the middle of the model's
        // removal.
        c->m_grid = nullptr;
        delete c;
    }
    m->endRemoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::rebuildDefault()
{
    clear();
    m_default = true;
    DataSet *ds = m_grid->dataSet();
    if (!ds || !ds->active())
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        Field *f = ds->field(i);
        if (!f || !f->visible())
            continue;
        ColumnEh *c = insertColumn(count(), false);
        c->m_fieldName = f->fieldName();
        c->m_fieldGeneration = 0; // the view may have asked for the field before it had a name
        c->m_title.m_caption = f->displayLabel();
    }
    // Each insertion already applied the layout, but before the column had its field name and
    // caption.
    m_grid->columnLayoutChanged();
}

} // namespace plat
