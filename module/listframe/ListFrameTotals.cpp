// The totals row: the grid's footer with the row count and the exact totals of the fields
// the window names, for all rows and, with multi-selection on, for the selected ones.
//
// The texts are brought up to date when the grid paints: every change the footer must
// follow (a reload, a sort, a hidden or moved column, a selection changed by the mouse)
// repaints the grid, and nothing is summed again unless the data or the selection changed.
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

#include <optional>
#include <vector>

namespace duredoz {

using namespace listframe;
using plat::StoredValue;

namespace {

// A field's total: exact for integers and decimals; floating fields add as doubles.
struct Total {
    plat::Int128 units = 0;
    int scale = 0;
    double real = 0;
    bool isReal = false;
    bool any = false; // a non-null value was added

    void add(const StoredValue &v)
    {
        switch (v.kind) {
        case StoredValue::Kind::Integer:
        case StoredValue::Kind::Boolean: units += v.integer; break;
        case StoredValue::Kind::Decimal:
            // A column keeps one scale; should one differ, align to the larger.
            if (v.scale > scale) {
                units = plat::Decimal(units, scale).rescaled(v.scale).units();
                scale = v.scale;
            }
            units += v.scale == scale ? v.units : plat::Decimal(v.units, v.scale).rescaled(scale).units();
            break;
        case StoredValue::Kind::Real:
            real += v.real;
            isReal = true;
            break;
        default: return;
        }
        any = true;
    }

    plat::Variant value() const
    {
        if (isReal)
            return plat::Variant(real);
        return plat::Variant(plat::Decimal(units, scale));
    }
};

} // namespace

// What the footer shows and what it was computed from.
class TListTotals : public QObject {
public:
    explicit TListTotals(TBaseListFrame *frame) : QObject(frame), m_frame(frame)
    {
        frame->DBGridEh1()->viewport()->installEventFilter(this);
        const plat::DataSource *source = frame->dsData();
        auto dirty = [this] { dataChanged = true; };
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

    bool dataChanged = true;
    bool selectionKnown = false;
    QHash<plat::Variant, int> selectionSeen; // shares the frame's while it is unchanged
    QList<QPointer<plat::ColumnEh>> columnsSeen;
    int rows = 0, selectedRows = 0;
    std::vector<Total> all, selected;
    QStringList fields;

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
        FTotals->dataChanged = true;
        UpdateTotals();
    }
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

    plat::DataSet *ds = m_dsData->dataSet();
    const bool open = isAdoDataSet(ds) && ds->active();
    const bool selectionChanged = MultiSelect() ? !(t.selectionKnown && t.selectionSeen.isSharedWith(FSelected))
                                                : t.selectionKnown;
    QList<QPointer<plat::ColumnEh>> shown;
    for (plat::ColumnEh *c : grid->visibleColumns())
        shown.append(c);
    if (!t.dataChanged && !selectionChanged && shown == t.columnsSeen)
        return;

    if (t.dataChanged || selectionChanged) {
        t.fields = plat::StringList::splitDelimited(QString(m_TotalFields).replace(u';', u',').replace(u'|', u','), u',');
        t.fields.removeAll(QString());
        const int n = int(t.fields.size());
        t.all.assign(std::size_t(n), Total());
        t.selected.assign(std::size_t(n), Total());
        t.rows = t.selectedRows = 0;
        if (open) {
            const plat::Recordset &rs = *ds->recordset();
            std::vector<int> columns;
            for (const QString &f : std::as_const(t.fields))
                columns.push_back(rs.fieldIndex(f));
            std::vector<int> known; // the named fields the data has
            for (int c : columns)
                if (c >= 0)
                    known.push_back(c);
            std::vector<StoredValue> values(known.size());
            t.rows = rs.recordCount();
            const bool bySelection = MultiSelect() && FSelects->Count() > 0 && !m_LookField.isEmpty();
            std::optional<KeyColumns> key;
            if (bySelection)
                key.emplace(rs, FKeyFields->items());
            for (int p = 1; p <= t.rows; ++p) {
                rs.storedValuesAt(p, known.data(), int(known.size()), values.data());
                const bool chosen = bySelection && IsSelected(key->at(rs, p));
                t.selectedRows += chosen ? 1 : 0;
                for (std::size_t i = 0, k = 0; i < columns.size(); ++i) {
                    if (columns[i] < 0)
                        continue;
                    t.all[i].add(values[k]);
                    if (chosen)
                        t.selected[i].add(values[k]);
                    ++k;
                }
            }
        }
        t.dataChanged = false;
        t.selectionKnown = MultiSelect();
        t.selectionSeen = MultiSelect() ? FSelected : QHash<plat::Variant, int>();
    }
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
            auto text = [f](const Total &total) {
                if (!total.any)
                    return QString();
                return f ? f->format(total.value()) : total.value().toString();
            };
            texts[0] = text(t.all[std::size_t(i)]);
            texts[1] = text(t.selected[std::size_t(i)]);
            if (texts[1].isEmpty() && MultiSelect())
                texts[1] = f ? f->format(plat::Variant(plat::Decimal(0, 0))) : u"0"_qs;
        }
        c->footer(0)->setText(texts[0]);
        c->footer(1)->setText(MultiSelect() ? texts[1] : QString());
    }
}

} // namespace duredoz
