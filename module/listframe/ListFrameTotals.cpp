// The totals row: the grid's footer with the row count and the exact totals of the fields
// the window names, for all rows and, with multi-selection on, for the selected ones.
//
// The texts are brought up to date when the grid paints: every change the footer must
// follow (a reload, a sort, a hidden or moved column, a selection changed by the mouse)
// repaints the grid. The rows are summed again only when the data changed; a key that
// enters or leaves the selection adds or takes away its own rows, found through an index
// of the rows by key, so that a tick costs the same however much is selected.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Recordset.h"
#include "platform/ui/DBGridEh.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace duredoz {

using namespace listframe;
using plat::StoredValue;

namespace {

// The exact sum of doubles as non-overlapping partials (Shewchuk's), rounded once when
// read: taking a value away again leaves exactly what summing the others would give.
class ExactSum {
public:
    void add(double x, int sign)
    {
        if (!std::isfinite(x)) {
            (std::isnan(x) ? m_nan : x > 0 ? m_up : m_down) += sign;
            return;
        }
        x *= sign;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_partials.size(); ++i) {
            double y = m_partials[i];
            if (std::fabs(x) < std::fabs(y))
                std::swap(x, y);
            const double hi = x + y;
            const double lo = y - (hi - x);
            if (lo != 0)
                m_partials[kept++] = lo;
            x = hi;
        }
        m_partials.resize(kept);
        m_partials.push_back(x);
    }

    // The exact sum rounded to the nearest double, ties to even.
    double value() const
    {
        if (m_nan > 0 || (m_up > 0 && m_down > 0))
            return std::numeric_limits<double>::quiet_NaN();
        if (m_up > 0 || m_down > 0)
            return m_up > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        std::size_t n = m_partials.size();
        if (n == 0)
            return 0;
        double hi = m_partials[--n], lo = 0;
        while (n > 0) {
            const double x = hi, y = m_partials[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0)
                break;
        }
        // Half-way between two doubles: the partials below decide the direction.
        if (n > 0 && ((lo < 0 && m_partials[n - 1] < 0) || (lo > 0 && m_partials[n - 1] > 0))) {
            const double y = lo * 2, x = hi + y;
            if (y == x - hi)
                hi = x;
        }
        return hi;
    }

private:
    std::vector<double> m_partials; // increasing magnitude
    int m_nan = 0, m_up = 0, m_down = 0; // the non-finite values, which no partial holds
};

// A field's total, to which rows are added and from which they are taken away: exact for
// integers and decimals, and for floating fields the doubles' exact sum rounded once.
struct Total {
    plat::Int128 units = 0;
    int scale = 0;
    ExactSum real;
    bool isReal = false;
    qint64 values = 0; // the non-null values in it

    void add(const StoredValue &v, int sign)
    {
        plat::Int128 delta = 0;
        switch (v.kind) {
        case StoredValue::Kind::Integer:
        case StoredValue::Kind::Boolean: delta = v.integer; break;
        case StoredValue::Kind::Decimal:
            // A column keeps one scale; should one differ, align to the larger.
            if (v.scale > scale) {
                units = plat::Decimal(units, scale).rescaled(v.scale).units();
                scale = v.scale;
            }
            delta = v.scale == scale ? v.units : plat::Decimal(v.units, v.scale).rescaled(scale).units();
            break;
        case StoredValue::Kind::Real:
            real.add(v.real, sign);
            isReal = true;
            break;
        default: return;
        }
        units += sign > 0 ? delta : -delta;
        values += sign;
    }

    plat::Variant value() const
    {
        if (isReal)
            return plat::Variant(real.value());
        return plat::Variant(plat::Decimal(units, scale));
    }
};

// What the sums were taken over: they are taken again when any of it is another.
struct TotalsBasis {
    const plat::Recordset *rows = nullptr; // null unless the data set is open
    int count = 0;
    QString sort, filter;
    bool multiSelect = false;
    QString keyFields;

    static TotalsBasis of(const TBaseListFrame &frame)
    {
        TotalsBasis b;
        const plat::DataSet *ds = frame.dsData()->dataSet();
        if (isAdoDataSet(ds) && ds->active()) {
            const plat::Recordset &rs = *ds->recordset();
            b.rows = &rs;
            b.count = rs.recordCount();
            b.sort = rs.sort();
            b.filter = rs.filter();
        }
        b.multiSelect = frame.MultiSelect();
        b.keyFields = frame.LookField();
        return b;
    }
    bool operator==(const TotalsBasis &) const = default;
};

// The view's positions by key: the rows that a key entering or leaving the selection
// brings or takes. Open addressing over the first position of each distinct key, the
// further positions of a key chained behind it; keys compare as the selection's do.
class KeyIndex {
public:
    void clear()
    {
        m_slots = {};
        m_hash = {};
        m_next = {};
    }

    void reset(int rows)
    {
        std::size_t capacity = 16;
        while (capacity < std::size_t(rows) * 2)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        m_hash.assign(std::size_t(rows), 0);
        m_next.assign(std::size_t(rows), 0);
    }

    // Positions are added in increasing order, each once.
    void insert(int position, const plat::Variant &key, const plat::Recordset &rs, const KeyColumns &keys)
    {
        const quint32 h = hashOf(key);
        m_hash[std::size_t(position - 1)] = h;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = h & mask;; s = (s + 1) & mask) {
            const int first = m_slots[s];
            if (first == 0) {
                m_slots[s] = position;
                return;
            }
            if (m_hash[std::size_t(first - 1)] == h && keys.at(rs, first) == key) {
                m_next[std::size_t(position - 1)] = m_next[std::size_t(first - 1)];
                m_next[std::size_t(first - 1)] = position;
                return;
            }
        }
    }

    template <class F>
    void forEachRow(const plat::Variant &key, const plat::Recordset &rs, const KeyColumns &keys, F &&f) const
    {
        if (m_slots.empty())
            return;
        const quint32 h = hashOf(key);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = h & mask; m_slots[s] != 0; s = (s + 1) & mask) {
            const int first = m_slots[s];
            if (m_hash[std::size_t(first - 1)] != h || !(keys.at(rs, first) == key))
                continue;
            for (int p = first; p != 0; p = m_next[std::size_t(p - 1)])
                f(p);
            return;
        }
    }

private:
    static quint32 hashOf(const plat::Variant &key)
    {
        const std::size_t h = qHash(key);
        return quint32(h ^ (quint64(h) >> 32));
    }

    std::vector<int> m_slots;    // a position, 0 for a free slot
    std::vector<quint32> m_hash; // by position - 1
    std::vector<int> m_next;     // by position - 1: the key's next position, 0 for none
};

} // namespace

// What the footer shows and what it was summed from.
class TListTotals : public QObject {
public:
    explicit TListTotals(TBaseListFrame *frame) : QObject(frame), m_frame(frame)
    {
        frame->DBGridEh1()->viewport()->installEventFilter(this);
        const plat::DataSource *source = frame->dsData();
        auto dirty = [this] { stale = true; };
        connect(source, &plat::DataSource::dataChanged, this, dirty);
        connect(source, &plat::DataSource::dataSetChanged, this, dirty);
        connect(source, &plat::DataSource::fieldsChanged, this, dirty);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o == m_frame->DBGridEh1()->viewport())
            m_frame->UpdateTotals();
        return false;
    }

    // One row's values (of the fields the data has) into the selected rows' totals.
    void addSelected(const StoredValue *values, int sign)
    {
        selectedRows += sign;
        for (std::size_t i = 0, k = 0; i < columns.size(); ++i) {
            if (columns[i] >= 0)
                selected[i].add(values[k++], sign);
        }
    }

    bool stale = true;         // to be summed again from the rows
    bool textsChanged = false; // the sums moved since the texts were set
    TotalsBasis basis;
    QList<QPointer<plat::ColumnEh>> columnsSeen;
    int rows = 0, selectedRows = 0;
    std::vector<Total> all, selected;
    QStringList fields;
    std::vector<int> columns; // by field: its record-set column, -1 when the data has none
    std::vector<int> known;   // the columns that are there
    std::optional<KeyColumns> key; // while selected rows are found by key
    KeyIndex index;

private:
    TBaseListFrame *m_frame;
};

bool TBaseListFrame::TotalsEnabled() const { return FTotals != nullptr; }

void TBaseListFrame::SetTotalsEnabled(bool v)
{
    if (v == TotalsEnabled())
        return;
    if (!FTotals)
        FTotals = new TListTotals(this);
    if (!v) {
        delete FTotals;
        FTotals = nullptr;
        for (plat::ColumnEh *c : m_DBGridEh1->columns()->list()) {
            c->footer(0)->setText(QString());
            c->footer(1)->setText(QString());
        }
        m_DBGridEh1->setFooterRowCount(0);
        return;
    }
    m_DBGridEh1->setFooterRowCount(MultiSelect() ? 2 : 1);
    UpdateTotals();
}

void TBaseListFrame::SetTotalFields(const QString &v)
{
    m_TotalFields = v;
    if (FTotals) {
        FTotals->stale = true;
        UpdateTotals();
    }
}

void TBaseListFrame::TotalsKeySelected(const plat::Variant &Key, bool Selected)
{
    if (!FTotals)
        return;
    TListTotals &t = *FTotals;
    if (t.stale || !(t.basis == TotalsBasis::of(*this))) {
        t.stale = true; // summed again when the grid paints
        return;
    }
    if (!t.key)
        return;
    const plat::Recordset &rs = *t.basis.rows;
    std::vector<StoredValue> values(t.known.size());
    t.index.forEachRow(Key, rs, *t.key, [&](int p) {
        rs.storedValuesAt(p, t.known.data(), int(t.known.size()), values.data());
        t.addSelected(values.data(), Selected ? 1 : -1);
    });
    t.textsChanged = true;
}

void TBaseListFrame::TotalsSelectionCleared()
{
    if (!FTotals || FTotals->stale)
        return;
    TListTotals &t = *FTotals;
    t.selected.assign(t.fields.size(), Total());
    t.selectedRows = 0;
    t.textsChanged = true;
}

void TBaseListFrame::UpdateTotals()
{
    if (!FTotals)
        return;
    TListTotals &t = *FTotals;
    plat::DBGridEh *grid = m_DBGridEh1;
    const int footerRows = MultiSelect() ? 2 : 1;
    if (grid->footerRowCount() != footerRows) {
        // Not while the grid paints: the footer's height changes the grid's geometry.
        QMetaObject::invokeMethod(
            this, [this, footerRows] { if (FTotals) m_DBGridEh1->setFooterRowCount(footerRows); }, Qt::QueuedConnection);
    }

    const TotalsBasis basis = TotalsBasis::of(*this);
    if (!(basis == t.basis))
        t.stale = true;
    QList<QPointer<plat::ColumnEh>> shown;
    for (plat::ColumnEh *c : grid->visibleColumns())
        shown.append(c);
    if (!t.stale && !t.textsChanged && shown == t.columnsSeen)
        return;

    const bool open = basis.rows != nullptr;
    if (t.stale) {
        t.fields = plat::StringList::splitDelimited(QString(m_TotalFields).replace(u';', u',').replace(u'|', u','), u',');
        t.fields.removeAll(QString());
        const std::size_t n = std::size_t(t.fields.size());
        t.all.assign(n, Total());
        t.selected.assign(n, Total());
        t.rows = t.selectedRows = 0;
        t.columns.clear();
        t.known.clear();
        t.key.reset();
        t.index.clear();
        if (open) {
            const plat::Recordset &rs = *basis.rows;
            for (const QString &f : std::as_const(t.fields)) {
                t.columns.push_back(rs.fieldIndex(f));
                if (t.columns.back() >= 0)
                    t.known.push_back(t.columns.back());
            }
            std::vector<StoredValue> values(t.known.size());
            t.rows = basis.count;
            // The rows by key, for the selection's changes to come; none without key
            // fields, or when the data lacks one: then no row counts as selected.
            const QStringList keyFields = FKeyFields->items();
            const bool byKey = MultiSelect() && !m_LookField.isEmpty()
                && std::all_of(keyFields.begin(), keyFields.end(), [&rs](const QString &f) { return rs.fieldIndex(f) >= 0; });
            if (byKey) {
                t.key.emplace(rs, keyFields);
                t.index.reset(t.rows);
            }
            const bool anySelected = byKey && FSelects->Count() > 0;
            for (int p = 1; p <= t.rows; ++p) {
                rs.storedValuesAt(p, t.known.data(), int(t.known.size()), values.data());
                bool chosen = false;
                if (byKey) {
                    const plat::Variant k = t.key->at(rs, p);
                    t.index.insert(p, k, rs, *t.key);
                    chosen = anySelected && IsSelected(k);
                }
                for (std::size_t i = 0, k = 0; i < t.columns.size(); ++i) {
                    if (t.columns[i] >= 0)
                        t.all[i].add(values[k++], 1);
                }
                if (chosen)
                    t.addSelected(values.data(), 1);
            }
        }
        t.stale = false;
        t.basis = basis;
    }
    t.textsChanged = false;
    t.columnsSeen = shown;

    // The texts: the count under the first shown column of the window's own that has a
    // field, no total and room for it (else under the first such column), each total under
    // its field's columns in the field's display format.
    auto totalIndex = [&t](const plat::ColumnEh *c) {
        for (int i = 0; i < t.fields.size(); ++i) {
            if (c->fieldName().compare(t.fields[i], Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const QString countText = u"共 %1 条"_qs.arg(t.rows);
    const QString selectedText = u"选中 %1 条"_qs.arg(t.selectedRows);
    const QFontMetrics metrics(grid->footerFont());
    const int needed = qMax(metrics.horizontalAdvance(countText), metrics.horizontalAdvance(selectedText)) + 6;
    const plat::ColumnEh *countColumn = nullptr;
    for (const plat::ColumnEh *c : grid->visibleColumns()) {
        const bool frames = QStringList{SelectField, StatusField, MakerField, VerifierField}.contains(c->fieldName(), Qt::CaseInsensitive);
        if (!c->field() || frames || totalIndex(c) >= 0)
            continue;
        if (!countColumn)
            countColumn = c;
        if (c->width() >= needed) {
            countColumn = c;
            break;
        }
    }
    for (plat::ColumnEh *c : grid->columns()->list()) {
        QString texts[2];
        if (c == countColumn && open) {
            texts[0] = countText;
            texts[1] = selectedText;
        } else if (const int i = totalIndex(c); i >= 0 && open) {
            const plat::Field *f = c->field();
            // Nothing to add up totals zero, in both rows alike, as a spreadsheet's sum does.
            auto text = [f](const Total &total) {
                const plat::Variant v = total.values == 0 ? plat::Variant(plat::Decimal(0, 0)) : total.value();
                return f ? f->format(v) : v.toString();
            };
            texts[0] = text(t.all[std::size_t(i)]);
            texts[1] = text(t.selected[std::size_t(i)]);
        }
        c->footer(0)->setText(texts[0]);
        c->footer(1)->setText(MultiSelect() ? texts[1] : QString());
    }
}

} // namespace duredoz
