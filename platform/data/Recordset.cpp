/*
 * Lets several record sets share one table of typed columns, while each looks at it through a view
 * of its own with row list, cursor, sort, filter and lock. Deleting flags a row in the shared
 * storage instead of moving others, so a storage row number serves as the bookmark. A view
 * remembers the storage generation it last matched, and methods that go by cursor or position call
 * syncView first to catch up with other record sets. They then turn the 1-based position or the
 * cursor into a storage row and read the column there; valueOf and storedValueOf take the storage
 * row directly and bypass the view.
 */
#include "platform/data/Recordset.h"
#include "platform/data/RecordsetFilter_p.h"
#include "platform/data/RecordsetSort_p.h"
#include "platform/data/RecordsetStorage_p.h"

#include <algorithm>

namespace plat {

using detail::Column;
using detail::FilterNode;
using detail::SortKey;

// ---- view ----

struct Recordset::View {
    // Storage row numbers in display order, not positions. Deleted rows drop out at the next
    // syncView, so the list may be used as an index into the columns only after a sync.
    std::vector<int> rows;
    int cursor = 0; // index into rows; -1 is BOF, rows.size() is EOF
    QString sortText;
    std::vector<SortKey> sortKeys;
    QString filterText;
    std::unique_ptr<FilterNode> filter;
    LockType lock = LockType::Optimistic;
    // The storage's generation at the last sync; while the two are equal, syncView returns at
    // once.
    quint64 generation = 0;
    // How many storage rows this view has already considered. Rows from this number on are new to
    // it, whether or not earlier ones passed the filter.
    int knownRows = 0;

    int size() const { return int(rows.size()); }
    bool onRow() const { return cursor >= 0 && cursor < size(); }
};

// Gives code outside this file the row list, since View is defined here. It does not sync, so the
// list is as of the view's last sync.
const std::vector<int> &detail::viewRows(const Recordset::View &v) { return v.rows; }

// ---- Recordset ----

Recordset::Recordset(const QList<FieldInfo> &fields)
    : m_storage(std::make_shared<Storage>(fields)), m_view(std::make_unique<View>())
{
    m_view->generation = m_storage->generation;
}

// Starts a view on existing storage with its live rows in storage order, without sort or filter.
// Generation and knownRows are taken over too, so the first sync has nothing to add a second time.
Recordset::Recordset(std::shared_ptr<Storage> storage) : m_storage(std::move(storage)), m_view(std::make_unique<View>())
{
    View &v = *m_view;
    v.rows.reserve(std::size_t(m_storage->live));
    for (int r = 0; r < m_storage->rows; ++r) {
        if (!m_storage->deleted[std::size_t(r)])
            v.rows.push_back(r);
    }
    v.generation = m_storage->generation;
    v.knownRows = m_storage->rows;
    v.cursor = 0;
}

Recordset::~Recordset() = default;

namespace {

// Brings a view up to rows that a clone appended or deleted.
void syncView(Recordset::View &v, const Recordset::Storage &s)
{
    // Const methods come through here as well: m_view points to a View they may change, so even a
    // plain read can alter the row list and the cursor.
    if (v.generation == s.generation)
        return;
    const int oldSize = v.size();
    const int oldCursor = v.cursor;
    int newCursor = -1;
    std::vector<int> kept;
    kept.reserve(v.rows.size());
    for (int i = 0; i < oldSize; ++i) {
        // Noted before the deleted test, so it counts the survivors ahead of the cursor. With rows
        // {4, 7, 9}, the cursor at 1 and row 7 deleted, it becomes 1 and the list {4, 9}: the
        // cursor is now on row 9.
        if (i == oldCursor)
            newCursor = int(kept.size()); // the current row, or the next one when it went
        if (!s.deleted[std::size_t(v.rows[std::size_t(i)])])
            kept.push_back(v.rows[std::size_t(i)]);
    }
    // Taken from the old size, because the same cursor number could be a real row once new rows
    // are added.
    const bool wasEof = oldCursor >= oldSize;
    const bool wasBof = oldCursor < 0;
    // With knownRows 5 and 7 rows in storage, rows 5 and 6 are looked at. They go to the end even
    // in a sorted view, and stay there until setSort or setFilter sorts again. Only these new rows
    // are tested against the filter.
    for (int r = v.knownRows; r < s.rows; ++r) {
        if (s.deleted[std::size_t(r)])
            continue;
        if (v.filter && !detail::evaluate(*v.filter, s.columns, r))
            continue;
        kept.push_back(r);
    }
    const int keptBefore = newCursor;
    v.rows.swap(kept);
    if (wasBof)
        v.cursor = -1;
    else if (wasEof)
        v.cursor = int(v.rows.size());
    else
        v.cursor = keptBefore;
    v.knownRows = s.rows;
    v.generation = s.generation;
}

} // namespace

int Recordset::fieldCount() const { return int(m_storage->fields.size()); }

const FieldInfo &Recordset::fieldInfo(int column) const
{
    if (column < 0 || column >= fieldCount())
        throw DataError(QStringLiteral("Field index %1 out of range").arg(column));
    return m_storage->fields[column];
}

QList<FieldInfo> Recordset::fields() const { return m_storage->fields; }

// Ignores case and returns the first match, so of two fields with the same name the later one can
// be reached only by its index. Gives -1 when there is none.
int Recordset::fieldIndex(QStringView name) const
{
    const QList<FieldInfo> &f = m_storage->fields;
    for (int i = 0; i < f.size(); ++i) {
        if (QStringView(f[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

RecordsetField Recordset::field(int column) const
{
    // Called for its range check alone, so that a bad index throws here and not at the field's
    // first use.
    fieldInfo(column);
    return RecordsetField(this, column);
}

RecordsetField Recordset::field(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return RecordsetField(this, i);
}

int Recordset::recordCount() const
{
    syncView(*m_view, *m_storage);
    return m_view->size();
}

bool Recordset::eof() const
{
    syncView(*m_view, *m_storage);
    // An empty view is at BOF and EOF at once, whatever its cursor holds.
    return m_view->rows.empty() || m_view->cursor >= m_view->size();
}

bool Recordset::bof() const
{
    syncView(*m_view, *m_storage);
    return m_view->rows.empty() || m_view->cursor < 0;
}

void Recordset::moveFirst()
{
    syncView(*m_view, *m_storage);
    m_view->cursor = 0;
}

void Recordset::moveLast()
{
    syncView(*m_view, *m_storage);
    m_view->cursor = m_view->size() - 1;
    // For an empty view the line above gives -1, which would stand for BOF; 0 is the resting place
    // of the cursor when there are no rows.
    if (m_view->rows.empty())
        m_view->cursor = 0;
}

void Recordset::moveNext()
{
    syncView(*m_view, *m_storage);
    // Stops at size(): with 3 rows the cursor goes 2, 3 and stays at 3. From BOF it goes from -1
    // to 0, the first row.
    if (m_view->cursor < m_view->size())
        ++m_view->cursor;
}

void Recordset::movePrevious()
{
    syncView(*m_view, *m_storage);
    if (m_view->cursor >= 0)
        --m_view->cursor;
    if (m_view->rows.empty())
        m_view->cursor = 0;
}

int Recordset::absolutePosition() const
{
    syncView(*m_view, *m_storage);
    const View &v = *m_view;
    if (v.rows.empty())
        return adPosUnknown;
    if (v.cursor < 0)
        return adPosBOF;
    if (v.cursor >= v.size())
        return adPosEOF;
    return v.cursor + 1;
}

bool Recordset::setAbsolutePosition(int pos)
{
    syncView(*m_view, *m_storage);
    // A position out of range leaves the cursor where it was, and the special BOF and EOF
    // positions cannot be set this way.
    if (pos < 1 || pos > m_view->size())
        return false;
    m_view->cursor = pos - 1;
    return true;
}

Bookmark Recordset::bookmark() const
{
    syncView(*m_view, *m_storage);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("No current record"));
    return m_view->rows[std::size_t(m_view->cursor)];
}

bool Recordset::setBookmark(Bookmark b)
{
    const int pos = positionOfBookmark(b);
    // Relies on adPosUnknown being below 1. It is returned for a row that is deleted or that the
    // filter hides, and the cursor then stays put.
    if (pos < 1)
        return false;
    m_view->cursor = pos - 1;
    return true;
}

int Recordset::positionOfBookmark(Bookmark b) const
{
    syncView(*m_view, *m_storage);
    const auto &rows = m_view->rows;
    // A linear search, since a sorted view does not hold its row numbers in ascending order. The
    // cost grows with the view, so loops over many bookmarks do better with valueOf.
    const auto it = std::find(rows.begin(), rows.end(), b);
    return it == rows.end() ? adPosUnknown : int(it - rows.begin()) + 1;
}

Variant Recordset::value(int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("Field '%1': no current record").arg(m_storage->fields[column].name));
    return m_storage->columns[std::size_t(column)].value(m_view->rows[std::size_t(m_view->cursor)]);
}

Variant Recordset::value(QStringView name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

Variant Recordset::valueAt(int position, int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    return m_storage->columns[std::size_t(column)].value(m_view->rows[std::size_t(position - 1)]);
}

namespace {

// The rows holding the smallest and the largest non-null value among `count` rows by the
// key that `get` gives, -1 when all are Null; `rows` lists them, or nullptr for the rows 0
// to count - 1.
template <typename Get>
std::pair<int, int> extremeRows(const int *rows, int count, const detail::Column &c, Get get)
{
    // Row numbers, with -1 meaning that no value has been found yet. The comparisons below are
    // strict, so among equal values the first row visited is kept.
    int lo = -1, hi = -1;
    decltype(get(0)) low{}, high{};
    for (int i = 0; i < count; ++i) {
        const int row = rows ? rows[i] : i;
        if (c.isNull(row))
            continue;
        const auto v = get(row);
        if (lo < 0) {
            lo = hi = row;
            low = high = v;
            continue;
        }
        if (v < low) {
            low = v;
            lo = row;
        }
        if (high < v) {
            high = v;
            hi = row;
        }
    }
    return {lo, hi};
}

} // namespace

std::pair<Variant, Variant> Recordset::columnRange(int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    const detail::Column &c = m_storage->columns[std::size_t(column)];
    const std::vector<int> &rows = m_view->rows;
    // Numbers are compared in their storage form, in storage order when the view shows every
    // row (a sorted view would visit the storage at random); other kinds through Variant
    // ordering.
    const bool everyRow = !m_view->filter && m_view->size() == m_storage->rows;
    auto extremes = [&](auto get) {
        return everyRow ? extremeRows(nullptr, m_storage->rows, c, get) : extremeRows(rows.data(), int(rows.size()), c, get);
    };
    std::pair<int, int> found;
    switch (c.kind) {
    case detail::Kind::Bool:
    case detail::Kind::Int: found = extremes([p = c.ints.data()](int r) { return p[r]; }); break;
    case detail::Kind::Real: found = extremes([p = c.reals.data()](int r) { return detail::orderedBits(p[r]); }); break;
    // The decimals of a column share one scale, so their raw units sort like the values: at scale
    // 2, 12.50 and 3.75 compare as 1250 and 375. Which array holds the units depends on isWide.
    case detail::Kind::Dec:
        if (c.isWide)
            found = extremes([p = c.wide.data()](int r) { return p[r]; });
        else
            found = extremes([p = c.ints.data()](int r) { return p[r]; });
        break;
    // Text and binary columns. The extremes are kept as row numbers and their values fetched again
    // for each comparison.
    default: {
        int lo = -1, hi = -1;
        for (const int row : rows) {
            if (c.isNull(row))
                continue;
            if (lo < 0) {
                lo = hi = row;
                continue;
            }
            const Variant v = c.value(row);
            if (Variant::compare(v, c.value(lo)) < 0) lo = row;
            if (Variant::compare(v, c.value(hi)) > 0) hi = row;
        }
        found = {lo, hi};
    }
    }
    // An empty view and a column of Nulls both end here, as neither sets a row.
    if (found.first < 0)
        return {Variant::null(), Variant::null()};
    return {c.value(found.first), c.value(found.second)};
}

bool Recordset::isNullAt(int position, int column) const
{
    syncView(*m_view, *m_storage);
    fieldInfo(column);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    return m_storage->columns[std::size_t(column)].isNull(m_view->rows[std::size_t(position - 1)]);
}

namespace {

// Reads a cell without building a Variant. A Null cell comes back as a default StoredValue, with
// no kind set here.
StoredValue storedValue(const Column &c, int row)
{
    StoredValue v;
    if (c.isNull(row))
        return v;
    const std::size_t r = std::size_t(row);
    switch (c.kind) {
    case detail::Kind::Bool:
        v.kind = StoredValue::Kind::Boolean;
        v.integer = c.ints[r] != 0;
        break;
    case detail::Kind::Int:
        v.kind = StoredValue::Kind::Integer;
        v.integer = c.ints[r];
        break;
    case detail::Kind::Real:
        v.kind = StoredValue::Kind::Real;
        v.real = c.reals[r];
        break;
    case detail::Kind::Dec:
        v.kind = StoredValue::Kind::Decimal;
        v.units = c.decUnits(row);
        v.scale = c.scale;
        break;
    case detail::Kind::Text:
        v.kind = StoredValue::Kind::Text;
        v.text = c.text(row);
        break;
    case detail::Kind::Bin:
        v.kind = StoredValue::Kind::Binary;
        // A pointer into the column, not a copy: use it before the column is changed.
        v.bytes = &c.blobs[r];
        break;
    }
    return v;
}

} // namespace

StoredValue Recordset::storedValueAt(int position, int column) const
{
    StoredValue v;
    storedValuesAt(position, &column, 1, &v);
    return v;
}

// Syncs and looks up the row once for the whole batch, which makes it cheaper than one call per
// column. `out` needs room for `count` entries; if a column index is bad, the entries before it
// are already filled when DataError is thrown.
void Recordset::storedValuesAt(int position, const int *columns, int count, StoredValue *out) const
{
    syncView(*m_view, *m_storage);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    const int row = m_view->rows[std::size_t(position - 1)];
    const int fields = int(m_storage->columns.size());
    for (int i = 0; i < count; ++i) {
        if (columns[i] < 0 || columns[i] >= fields)
            throw DataError(QStringLiteral("Field index %1 out of range").arg(columns[i]));
        out[i] = storedValue(m_storage->columns[std::size_t(columns[i])], row);
    }
}

Bookmark Recordset::bookmarkAt(int position) const
{
    syncView(*m_view, *m_storage);
    if (position < 1 || position > m_view->size())
        throw DataError(QStringLiteral("Position %1 out of range").arg(position));
    return m_view->rows[std::size_t(position - 1)];
}

namespace {

// The column of a read by bookmark; DataError for an unknown column or a row that is gone.
const detail::Column &storedColumn(const Recordset::Storage &s, Bookmark row, int column)
{
    if (column < 0 || column >= int(s.columns.size()))
        throw DataError(QStringLiteral("Field index %1 out of range").arg(column));
    // The range is tested first so that the deleted flag is read only for an existing row. A row
    // hidden by a view's filter still counts as present.
    if (row < 0 || row >= s.rows || s.deleted[std::size_t(row)])
        throw DataError(QStringLiteral("Row %1 is not in the record set").arg(row));
    return s.columns[std::size_t(column)];
}

} // namespace

Variant Recordset::valueOf(Bookmark row, int column) const
{
    return storedColumn(*m_storage, row, column).value(int(row));
}

StoredValue Recordset::storedValueOf(Bookmark row, int column) const
{
    return storedValue(storedColumn(*m_storage, row, column), int(row));
}

namespace {

void checkWritable(const Recordset::View &v)
{
    // The lock belongs to the view, not the storage: a read-only clone refuses changes while
    // another record set on the same storage may still make them.
    if (v.lock == LockType::ReadOnly)
        throw DataError(QStringLiteral("The record set is read-only"));
}

} // namespace

void Recordset::appendRow(const QList<Variant> &values)
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    Storage &s = *m_storage;
    if (values.size() > s.fields.size())
        throw DataError(QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(s.fields.size()));
    // Convert everything first so that a bad value leaves the storage untouched.
    std::vector<detail::Cell> cells;
    cells.reserve(std::size_t(s.fields.size()));
    // Fewer values than fields are allowed; the remaining fields get a default Cell. More values
    // than fields were refused above.
    for (int i = 0; i < s.fields.size(); ++i)
        cells.push_back(i < values.size() ? detail::convertCell(s.fields[i], values[i]) : detail::Cell());
    for (std::size_t i = 0; i < cells.size(); ++i)
        s.columns[i].push(cells[i]);
    // Must follow the pushes and precede the lines below, which take s.rows - 1 as the new row's
    // number.
    s.commitRow();
    View &v = *m_view;
    // The new row becomes current at the end of this view, whatever the sort or filter says.
    // Setting knownRows and generation below keeps the next sync from adding it again.
    v.rows.push_back(s.rows - 1);
    v.cursor = v.size() - 1;
    v.knownRows = s.rows;
    v.generation = s.generation;
}

void Recordset::setValue(int column, const Variant &value)
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    const FieldInfo &f = fieldInfo(column);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("Field '%1': no current record").arg(f.name));
    const detail::Cell c = detail::convertCell(f, value);
    // Writes to the shared column, so clones see the new value too. The generation is not raised
    // here: the row keeps its place and stays in the view even if the new value no longer fits the
    // sort or filter.
    m_storage->columns[std::size_t(column)].set(m_view->rows[std::size_t(m_view->cursor)], c);
}

void Recordset::setValue(QStringView name, const Variant &v)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(QStringLiteral("Field '%1' not found").arg(name));
    setValue(i, v);
}

void Recordset::deleteCurrent()
{
    syncView(*m_view, *m_storage);
    checkWritable(*m_view);
    if (!m_view->onRow())
        throw DataError(QStringLiteral("No current record"));
    Storage &s = *m_storage;
    const int row = m_view->rows[std::size_t(m_view->cursor)];
    s.deleted[std::size_t(row)] = 1;
    --s.live;
    // Without this, neither this view nor the clones would notice the flag, and the row would stay
    // in their lists.
    ++s.generation;
    syncView(*m_view, s); // the cursor lands on the next row
}

void Recordset::reserve(int rows)
{
    for (Column &c : m_storage->columns)
        c.reserve(std::size_t(std::max(rows, 0)));
    m_storage->deleted.reserve(std::size_t(std::max(rows, 0)));
}

QString Recordset::sort() const { return m_view->sortText; }

void Recordset::setSort(const QString &sort)
{
    syncView(*m_view, *m_storage);
    std::vector<SortKey> keys = detail::parseSort(sort, m_storage->fields); // throws before any change
    View &v = *m_view;
    // Reorders the rows the view already has, which also brings rows appended since the last sort
    // into place.
    detail::sortRows(v.rows, keys, m_storage->columns);
    v.sortKeys = std::move(keys);
    v.sortText = sort.trimmed();
    v.cursor = 0;
}

QString Recordset::filter() const { return m_view->filterText; }

void Recordset::setFilter(const QString &criteria)
{
    syncView(*m_view, *m_storage);
    const Storage &s = *m_storage;
    std::unique_ptr<FilterNode> node;
    if (!criteria.trimmed().isEmpty())
        node = detail::parseFilter(criteria, s.fields, s.columns); // throws before any change
    std::vector<int> rows;
    rows.reserve(std::size_t(s.live));
    // Starts from the whole storage and not from the current rows, so a new filter replaces the
    // old one instead of narrowing it. Blank criteria bring back all live rows.
    for (int r = 0; r < s.rows; ++r) {
        if (!s.deleted[std::size_t(r)] && (!node || detail::evaluate(*node, s.columns, r)))
            rows.push_back(r);
    }
    View &v = *m_view;
    detail::sortRows(rows, v.sortKeys, s.columns);
    v.rows.swap(rows);
    v.filter = std::move(node);
    v.filterText = v.filter ? criteria.trimmed() : QString();
    v.cursor = 0;
}

RecordsetPtr Recordset::clone(LockType lock) const
{
    // The clone is stamped with the storage's current generation, so the rows copied below must be
    // current as well; otherwise it would keep a deleted row and not notice.
    syncView(*m_view, *m_storage);
    RecordsetPtr c(new Recordset(m_storage));
    View &cv = *c->m_view;
    cv.lock = lock;
    cv.sortKeys = m_view->sortKeys;
    cv.sortText = m_view->sortText;
    // The filter is not passed on: the clone shows all live rows. From a filtered source the rows
    // gathered by the constructor are sorted afresh, as the source's list lacks the hidden ones.
    if (!m_view->filter)
        cv.rows = m_view->rows; // already in this sort order
    else
        detail::sortRows(cv.rows, cv.sortKeys, m_storage->columns);
    cv.cursor = 0;
    return c;
}

LockType Recordset::lockType() const { return m_view->lock; }

// Live rows of the shared storage, regardless of this view's filter; recordCount gives the
// filtered number.
int Recordset::storageRowCount() const { return m_storage->live; }

// Goes by reserved capacity, not by rows in use. The shared storage is counted in full, so adding
// up the figures of several clones counts it more than once.
std::size_t Recordset::memoryUsage() const
{
    std::size_t bytes = sizeof(Recordset) + sizeof(Storage) + sizeof(View);
    for (const Column &c : m_storage->columns)
        bytes += c.memoryUsage();
    bytes += m_storage->deleted.capacity();
    bytes += m_view->rows.capacity() * sizeof(int);
    return bytes;
}

// ---- RecordsetField ----

QString RecordsetField::name() const { return info().name; }
FieldType RecordsetField::type() const { return info().type; }
int RecordsetField::numericScale() const { return info().scale; }
int RecordsetField::precision() const { return info().precision; }
bool RecordsetField::hidden() const { return info().hidden; }
const FieldInfo &RecordsetField::info() const { return m_rs->fieldInfo(m_column); }
// Read through the record set at each call, so the same field object follows the cursor from row
// to row and throws when there is no current row.
Variant RecordsetField::value() const { return m_rs->value(m_column); }

} // namespace plat
