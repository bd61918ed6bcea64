// The list as the grid shows it, as an export writes it.
#include "module/listframe/ListExport.h"

#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"
#include "platform/ui/DBGridEh.h"

#include <algorithm>

namespace duredoz {

// Applies the same test as snapshotOf below, visible and with a field, so a copy of rows and an
// export agree on the columns. The counts can still differ: a snapshot may turn one currency
// column into several, or into none.
QList<plat::ColumnEh *> ExportedColumns(const plat::DBGridEh &Grid)
{
    QList<plat::ColumnEh *> out;
    for (plat::ColumnEh *c : Grid.visibleColumns()) {
        if (c->field())
            out.append(c);
    }
    return out;
}

namespace {

// What the grid shows, as an export writes it.
plat::ExportTable snapshotOf(const plat::DBGridEh &Grid, const TCurrencyPrefix &CurrencyPrefix)
{
    using Column = plat::ExportTable::Column;
    QList<Column> columns;
    int frozenColumns = 0;
    plat::RecordsetPtr rows;
    const plat::DataSet *ds = Grid.dataSet();
    const QList<plat::ColumnEh *> shown = Grid.visibleColumns();
    // Counts down over the shown columns, while frozenColumns counts the exported ones. With two
    // frozen columns, the first without a field and the second split into three currencies, the
    // export freezes three.
    int frozenShown = Grid.frozenCols();
    auto add = [&](const Column &col, bool frozen) {
        columns.append(col);
        if (frozen)
            ++frozenColumns;
    };
    for (plat::ColumnEh *c : shown) {
        const plat::Field *f = c->field();
        // Must run before the skip below, because a frozen column without a field still uses up
        // one of the frozen places.
        const bool frozen = frozenShown-- > 0;
        if (!f)
            continue;
        if (const QString prefix = CurrencyPrefix ? CurrencyPrefix(f->fieldName()) : QString(); !prefix.isEmpty()) {
            // The amounts as numbers, a column per currency, in place of their text.
            QList<const plat::Field *> amounts;
            for (int i = 0; i < ds->fieldCount(); ++i) {
                const plat::Field *a = ds->field(i);
                // A field without a column in the record set is passed over, since rows are read
                // by record set column.
                if (a->fieldName().startsWith(prefix, Qt::CaseInsensitive) && a->recordsetColumn() >= 0)
                    amounts.append(a);
            }
            std::sort(amounts.begin(), amounts.end(), [&prefix](const plat::Field *a, const plat::Field *b) {
                return listframe::currencyBefore(a->fieldName().mid(prefix.size()), b->fieldName().mid(prefix.size()));
            });
            for (const plat::Field *a : std::as_const(amounts)) {
                Column col;
                col.currency = a->fieldName().mid(prefix.size());
                col.title = c->title()->caption() + u' ' + col.currency;
                col.source = a->recordsetColumn();
                col.dataType = a->dataType();
                // The leading comma asks for thousands; the XLSX writer turns this into #,##0.00.
                col.displayFormat = a->displayFormat().isEmpty() ? u",##0.00"_qs : a->displayFormat();
                // Half the shown width but at least 100: a column of 300 gives 150 to each
                // currency, one of 150 gives 100.
                col.width = qMax(c->width() / 2, 100);
                col.kind = plat::ExportTable::kindOf(col.dataType);
                // Names the shown column's field and not the amount's, so all currencies of one
                // column carry the same field.
                col.field = f->fieldName();
                add(col, frozen);
            }
            // The text column itself is never added, so when no amount field matches the prefix
            // the column is absent from the export.
            continue;
        }
        Column col;
        col.title = c->title()->caption();
        col.source = f->recordsetColumn();
        col.dataType = f->dataType();
        col.displayFormat = f->displayFormat();
        col.width = c->width();
        col.kind = plat::ExportTable::kindOf(col.dataType);
        col.field = f->fieldName();
        if (!c->keyList()->isEmpty() && !c->pickList()->isEmpty()) {
            col.kind = Column::Caption;
            const bool exact = c->keyList()->caseSensitive();
            // As the grid looks codes up: the first entry of a code wins.
            for (int k = 0; k < c->keyList()->count() && k < c->pickList()->count(); ++k) {
                // Unless the list is case-sensitive, codes are stored case-folded; captionsExact
                // tells the reader of the captions which way to look them up.
                const QString code = exact ? c->keyList()->at(k) : c->keyList()->at(k).toCaseFolded();
                if (!col.captions.contains(code))
                    col.captions.insert(code, c->pickList()->at(k));
            }
            col.captionsExact = exact;
        }
        add(col, frozen);
    }
    if (ds && ds->active() && ds->recordset()) {
        const plat::RecordsetPtr rs = ds->recordset();
        rows = rs->clone(plat::LockType::ReadOnly);
        // The clone is given the filter explicitly, so that it yields the rows the grid shows.
        if (!rs->filter().isEmpty())
            rows->setFilter(rs->filter());
    }
    return plat::ExportTable(std::move(columns), frozenColumns, std::move(rows));
}

} // namespace

TListSnapshot::TListSnapshot(const plat::DBGridEh &Grid, const TCurrencyPrefix &CurrencyPrefix)
    : plat::ExportTable(snapshotOf(Grid, CurrencyPrefix))
{
}

} // namespace duredoz
