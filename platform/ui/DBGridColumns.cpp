/*
 * Implements grid columns, the ordered collection that holds them, and the saving and restoring of
 * their layout. Every insertion, removal or move in the collection is bracketed by the grid
 * model's begin and end calls, so views stay in step with m_columns, and is followed by
 * columnLayoutChanged(). The m_default flag tells columns generated from the data set's fields by
 * rebuildDefault() from a set altered through add(), insert() or remove(). Layouts identify
 * columns by field name and are applied with the same move(), setWidth() and setVisible() that
 * other callers use.
 */
#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"

namespace plat {

namespace {

// Guarded field reads: a painted cell never takes the grid down.
template<class F>
auto guarded(F &&f, decltype(f()) fallback) -> decltype(f())
{
    try {
        return f();
    } catch (const DataError &) {
        return fallback;
    }
}

} // namespace

// ---------------------------------------------------------------- column

ColumnEh::ColumnEh(DBGridEh *grid)
    : QObject(grid), m_grid(grid), m_keyList(new StringList(this)), m_pickList(new StringList(this))
{
    m_title.m_button = grid->m_defaultTitleButton;
    // Editing either list can change what every cell of the column shows, so both report like a
    // setter does.
    connect(m_keyList, &StringList::changed, this, [this] { changed(); });
    connect(m_pickList, &StringList::changed, this, [this] { changed(); });
}

ColumnEh::~ColumnEh()
{
    // Deleting a column directly takes it out of the collection here; clear() nulls m_grid
    // beforehand to skip this step.
    if (m_grid)
        m_grid->m_columns->detach(this);
}

DBGridColumnsEh *ColumnEh::collection() const
{
    return m_grid ? m_grid->m_columns : nullptr;
}

void ColumnEh::changed(bool layout)
{
    if (!m_grid)
        return;
    // Width, auto-fit and visibility affect the other columns' places and need the layout redone;
    // the rest only needs the cells drawn again.
    if (layout)
        m_grid->columnLayoutChanged();
    else
        m_grid->invalidate();
}

void ColumnEh::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_fieldGeneration = 0;
    changed();
}

Field *ColumnEh::field() const
{
    if (!m_grid)
        return nullptr;
    // The data set is searched once per generation, not once per painted cell.
    if (m_fieldGeneration != m_grid->m_generation) {
        m_fieldGeneration = m_grid->m_generation;
        DataSet *ds = m_grid->dataSet();
        m_field = (ds && !m_fieldName.isEmpty()) ? ds->findField(m_fieldName) : nullptr;
    }
    return m_field;
}

int ColumnEh::width() const
{
    return m_width >= 0 ? m_width : (m_grid ? m_grid->defaultWidthFor(this) : 64);
}

void ColumnEh::setWidth(int w)
{
    // Zero is the smallest stored width, because width() reads a negative one as "use the
    // default".
    w = qMax(0, w);
    if (w == m_width)
        return;
    m_width = w;
    changed(true);
}

Qt::Alignment ColumnEh::alignment() const
{
    if (m_alignmentSet)
        return m_alignment;
    if (const Field *f = field()) {
        switch (f->dataType()) {
        case DataType::SmallInt: case DataType::Integer: case DataType::LargeInt: case DataType::Word:
        case DataType::Float: case DataType::Currency: case DataType::BCD:
            return Qt::AlignRight;
        default:
            break;
        }
    }
    return m_alignment;
}

void ColumnEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a & Qt::AlignHorizontal_Mask;
    m_alignmentSet = true;
    changed();
}

void ColumnEh::setWordWrap(bool on)
{
    m_wordWrap = on;
    changed();
}

void ColumnEh::setCheckboxes(bool on)
{
    m_checkboxes = on;
    changed();
}

void ColumnEh::setAutoFitColWidth(bool on)
{
    m_autoFit = on;
    changed(true);
}

int ColumnEh::index() const
{
    return m_grid ? m_grid->m_columns->indexOf(this) : -1;
}

void ColumnEh::setIndex(int i)
{
    if (!m_grid)
        return;
    DBGridColumnsEh *cols = m_grid->m_columns;
    if (i < 0 || i >= cols->count())
        return;
    // The index is the final position: setIndex(2) on the first of A, B, C gives B, C, A.
    cols->move(index(), i);
}

void ColumnEh::setVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    changed(true);
}

Font ColumnEh::font() const
{
    return m_hasFont ? m_font : (m_grid ? m_grid->m_font : Font());
}

void ColumnEh::setFont(const Font &f)
{
    m_font = f;
    m_hasFont = true;
    changed();
}

void ColumnEh::setImageList(ImageList *il)
{
    m_images = il;
    changed();
}

ColumnKind ColumnEh::kind() const
{
    if (m_checkboxes)
        return ColumnKind::CheckBox;
    if (m_images)
        return ColumnKind::ImageList;
    if (!m_pickList->isEmpty())
        return m_keyList->isEmpty() ? ColumnKind::PickList : ColumnKind::KeyPickList;
    return ColumnKind::Plain;
}

bool ColumnEh::showsNumber() const
{
    const Field *f = field();
    // Codes shown through a pick list, ticks and images do not count as numbers, even on a numeric
    // field.
    return kind() == ColumnKind::Plain && f && isNumeric(f->dataType());
}

QString ColumnEh::textFor(const Field *f, int recNo) const
{
    if (!f || recNo < 1)
        return QString();
    return guarded([&] {
        // Both lists are needed to translate; with a pick list alone the field's own display text
        // is shown.
        if (!m_keyList->isEmpty() && !m_pickList->isEmpty()) {
            const Variant v = f->valueAt(recNo);
            if (v.isNullOrEmpty())
                return QString();
            // The code's caption; a code without one shows nothing.
            const int k = m_keyList->indexOf(v.toString());
            return (k >= 0 && k < m_pickList->count()) ? m_pickList->at(k) : QString();
        }
        return f->displayTextAt(recNo);
    }, QString());
}

CheckBoxState ColumnEh::checkStateFor(const Field *f, int recNo) const
{
    if (!f || recNo < 1)
        return CheckBoxState::Unchecked;
    return guarded([&] {
        const Variant v = f->valueAt(recNo);
        if (v.isNullOrEmpty())
            return CheckBoxState::Unchecked;
        // With a key list its first entry is the ticked value, the second the unticked.
        if (!m_keyList->isEmpty()) {
            const int k = m_keyList->indexOf(v.toString());
            // A key list with a single entry has no unticked value, so any other non-empty value
            // is grayed.
            return k == 0 ? CheckBoxState::Checked : k == 1 ? CheckBoxState::Unchecked : CheckBoxState::Grayed;
        }
        return v.toBool() ? CheckBoxState::Checked : CheckBoxState::Unchecked;
    }, CheckBoxState::Unchecked);
}

QString ColumnEh::displayTextAt(int recNo) const
{
    return textFor(field(), recNo);
}

QString ColumnEh::displayText() const
{
    DataSet *ds = m_grid ? m_grid->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty())
        return QString();
    return textFor(field(), ds->recNo());
}

void ColumnEh::getColCellParams(bool editMode, ColCellParamsEh &params)
{
    DataSet *ds = m_grid ? m_grid->dataSet() : nullptr;
    // Without a current record -1 is passed on, which yields an empty text and an unticked box.
    const int recNo = (ds && ds->active() && !ds->isEmpty()) ? ds->recNo() : -1;
    const Field *f = field();
    params.col = index();
    params.row = recNo;
    params.text = textFor(f, recNo);
    // Only check-box cells have a state; reading one for text would convert every cell.
    params.checkboxState = m_checkboxes ? checkStateFor(f, recNo) : CheckBoxState::Unchecked;
    if (params.font == Font())
        params.font = font();
    params.alignment = alignment();
    onGetCellParams(this, editMode, params);
}

// ---------------------------------------------------------------- collection

DBGridColumnsEh::DBGridColumnsEh(DBGridEh *grid) : QObject(grid), m_grid(grid) {}

ColumnEh *DBGridColumnsEh::add()
{
    return insertColumn(count(), true);
}

ColumnEh *DBGridColumnsEh::insert(int index)
{
    // Out-of-range positions are clamped: insert(9) among three columns appends at 3.
    return insertColumn(qBound(0, index, count()), true);
}

ColumnEh *DBGridColumnsEh::insertColumn(int index, bool byCode)
{
    // rebuildDefault() passes false so that its own insertions do not clear the flag it has just
    // set.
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
    // A column that is not in the collection is ignored, so the model never announces a removal
    // that does not happen.
    if (i < 0)
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), i, i);
    m_columns.removeAt(i);
    m->endRemoveColumns();
    // Cut only after the removal is complete; from here on the column's changed() does nothing.
    c->m_grid = nullptr;
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::remove(ColumnEh *c)
{
    if (m_columns.contains(c)) {
        // detach() leaves this flag alone, so it is cleared here. The delete then runs ~ColumnEh,
        // which calls detach() to update the model.
        m_default = false;
        delete c;
    }
}

void DBGridColumnsEh::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    DBGridModel *m = m_grid->m_model;
    // Qt's destination is the position before which the column lands.
    m->beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    // QList::move takes the final position, so to goes in unadjusted: moving 0 to 2 among three
    // columns announces 3 to Qt but passes 2 here. m_default is left as it was.
    m_columns.move(from, to);
    m->endMoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::clear()
{
    // An empty collection would announce the invalid range 0 to -1.
    if (m_columns.isEmpty())
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), 0, count() - 1);
    const QList<ColumnEh *> old = m_columns;
    // The list is emptied and each m_grid nulled before the deletes, so no destructor calls
    // detach() and starts a second removal inside this one.
    m_columns.clear();
    for (ColumnEh *c : old) {
        c->m_grid = nullptr;
        delete c;
    }
    m->endRemoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::rebuildDefault()
{
    clear();
    // Set even when no active data set follows, leaving an empty default collection.
    m_default = true;
    DataSet *ds = m_grid->dataSet();
    if (!ds || !ds->active())
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        Field *f = ds->field(i);
        if (!f || !f->visible())
            continue;
        ColumnEh *c = insertColumn(count(), false);
        // Members are written directly, since the setters would notify the grid once per value.
        c->m_fieldName = f->fieldName();
        c->m_fieldGeneration = 0; // the view may have asked for the field before it had a name
        c->m_title.m_caption = f->displayLabel();
    }
    // insertColumn() notified the grid before the names and captions were filled in, so it is told
    // once more.
    m_grid->columnLayoutChanged();
}

// ---------------------------------------------------------------- saved layouts

QList<ColumnLayoutEh> DBGridEh::columnLayout() const
{
    QList<ColumnLayoutEh> out;
    // Columns without a field name are left out, as setColumnLayout() could not match them. The
    // width saved is the effective one, so a default width becomes an explicit one when restored.
    for (ColumnEh *c : std::as_const(m_columns->m_columns))
        if (!c->fieldName().isEmpty())
            out.append(ColumnLayoutEh{c->fieldName(), c->width(), c->visible()});
    return out;
}

void DBGridEh::setColumnLayout(const QList<ColumnLayoutEh> &layout)
{
    // The columns named, each once, in the order given.
    QList<ColumnEh *> named;
    QList<const ColumnLayoutEh *> entries;
    for (const ColumnLayoutEh &l : layout) {
        for (ColumnEh *c : std::as_const(m_columns->m_columns)) {
            // Skipping columns already taken lets two entries for the same field claim two columns
            // in turn. Entries without a match are dropped, which keeps named and entries
            // parallel.
            if (!named.contains(c) && !l.fieldName.isEmpty() && c->fieldName().compare(l.fieldName, Qt::CaseInsensitive) == 0) {
                named.append(c);
                entries.append(&l);
                break;
            }
        }
    }
    // They take the places the named columns hold now; the others keep theirs.
    QList<ColumnEh *> order = m_columns->m_columns;
    // With columns A, B, C, D and a layout naming C, A, the named columns hold places 0 and 2, so
    // the order becomes C, B, A, D.
    for (int i = 0, k = 0; i < order.size(); ++i)
        if (named.contains(order[i]))
            order[i] = named[k++];
    // Places before i are already right, so each move brings a column leftwards and disturbs none
    // of them. In the example, C moves from 2 to 0, then B from 2 to 1.
    for (int i = 0; i < order.size(); ++i)
        if (m_columns->at(i) != order[i])
            m_columns->move(m_columns->indexOf(order[i]), i);
    for (int k = 0; k < named.size(); ++k) {
        // A negative width in an entry leaves the column's width alone; visibility is applied
        // regardless.
        if (entries[k]->width >= 0)
            named[k]->setWidth(entries[k]->width);
        named[k]->setVisible(entries[k]->visible);
    }
}

} // namespace plat
