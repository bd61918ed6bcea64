/*
 * Fills the grid's footer with row counts and column totals, and gives the same sums to exports
 * and printed lists. The sums live in one TListTotals together with the TotalsBasis they were made
 * from; update() compares that basis with basisNow() and sums again when they differ or the stale
 * flag is set. Data and selection events adjust or mark the sums, and the next paint of the grid's
 * viewport runs update() to write the texts. lineTexts() and exportTotals() run update()
 * themselves, as no paint may have come since the last change. A null m_totals means that the
 * feature is off.
 */
#include "module/listframe/features/TotalsFeature.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/ListExport.h"
#include "module/listframe/features/ListTotals_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Recordset.h"
#include "platform/ui/DBGridEh.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <functional>

namespace duredoz::listframe {

TTotalsFeature::TTotalsFeature(TBaseListFrame &frame) : TListFrameFeature(frame) {}

// Defined here because the header only declares TListTotals, and the unique_ptr needs the complete
// type to delete it.
TTotalsFeature::~TTotalsFeature() = default;

// Gathers what the sums depend on, so that comparing two of these tells whether they still hold. A
// new setting that affects the sums belongs in here too, or changing it would leave old totals in
// the footer. The rows pointer is set only for an open ADO data set; update() takes null as having
// nothing to show.
TotalsBasis TTotalsFeature::basisNow() const
{
    TotalsBasis b;
    const plat::DataSet *ds = frame().dsData()->dataSet();
    if (isAdoDataSet(ds) && ds->active()) {
        const plat::Recordset &rs = *ds->recordset();
        b.rows = &rs;
        b.count = rs.recordCount();
        b.sort = rs.sort();
        b.filter = rs.filter();
    }
    b.multiSelect = frame().MultiSelect();
    b.keyFields = frame().LookField();
    b.fields = m_fields;
    b.currencyField = m_currencyField;
    b.skipField = m_skipField;
    b.currencyAmounts = frame().CurrencyAmountFields();
    return b;
}

void TTotalsFeature::setEnabled(bool on)
{
    if (on == enabled())
        return;
    plat::DBGridEh *grid = frame().DBGridEh1();
    // Off: the footer texts are blanked before the row count goes to 0, and the remembered columns
    // and row count are dropped, so that switching on again starts without leftovers.
    if (!on) {
        grid->viewport()->removeEventFilter(this);
        m_totals.reset();
        m_rowsWritten = 0;
        m_textsChanged = false;
        m_columnsSeen.clear();
        for (plat::ColumnEh *c : grid->columns()->list()) {
            for (int row = 0; row < grid->footerRowCount(); ++row) {
                c->footer(row)->setText(QString());
                c->footer(row)->setNumber(false);
            }
        }
        grid->setFooterRowCount(0);
        return;
    }
    // The totals object must exist before update() is called, which returns at once without it.
    // The footer starts with one line per scope (all rows, selected rows); update() asks for more
    // if there are several currencies.
    m_totals = std::make_unique<TListTotals>();
    grid->viewport()->installEventFilter(this);
    grid->setFooterRowCount(frame().MultiSelect() ? 2 : 1);
    update();
}

// While the feature is off the names are just kept, and setEnabled(true) picks them up through
// basisNow(). While it is on, the changed basis makes update() sum again.
void TTotalsFeature::setFields(const QString &fields)
{
    m_fields = fields;
    update();
}

void TTotalsFeature::setCurrencyField(const QString &field)
{
    m_currencyField = field.trimmed();
    update();
}

void TTotalsFeature::setSkipField(const QString &field)
{
    m_skipField = field.trimmed();
    update();
}

// Returns false so that the grid still handles the paint itself, with the texts just set.
bool TTotalsFeature::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Paint && o == frame().DBGridEh1()->viewport())
        update();
    return false;
}

// Only marks the sums, so that several changes before the next paint cost one summing.
void TTotalsFeature::dataChanged(TDataChange)
{
    if (m_totals)
        m_totals->stale = true;
}

void TTotalsFeature::columnsChanged() { update(); }

void TTotalsFeature::keySelected(const plat::Variant &key, bool selected)
{
    if (!m_totals)
        return;
    TListTotals &t = *m_totals;
    // A single key can be added or taken away only while the sums match the present rows and
    // settings; otherwise the adjustment would be made to outdated figures.
    if (t.stale || !(t.basis == basisNow())) {
        t.stale = true; // summed again when the grid paints
        return;
    }
    if (t.moveSelected(key, selected))
        m_textsChanged = true;
}

// Stale sums are left alone, because the next update() reads the whole selection afresh anyway.
void TTotalsFeature::selectionCleared()
{
    if (!m_totals || m_totals->stale)
        return;
    m_totals->clearSelected();
    m_textsChanged = true;
}

void TTotalsFeature::exporting(TListSnapshot &snapshot, bool selectedOnly)
{
    snapshot.setTotals(exportTotals(snapshot, selectedOnly));
}

// The columns must be live grid columns, as their footers are read directly. With multi-selection
// off there are no lines for selected rows, and asking for them gives the lines of all rows.
QList<QStringList> TTotalsFeature::lineTexts(const QList<plat::ColumnEh *> &columns, bool selected)
{
    QList<QStringList> out;
    if (!m_totals || !isOpen(frame().dsData()->dataSet()))
        return out;
    update();
    // The selected rows' lines follow those of all rows: with two currencies m_lines is 2, so they
    // start at footer row 2.
    const int first = selected && frame().MultiSelect() ? m_lines : 0;
    for (int line = 0; line < m_lines; ++line) {
        QStringList texts;
        for (plat::ColumnEh *c : columns)
            texts << c->footer(first + line)->text();
        out << texts;
    }
    return out;
}

// Works in two stages: sums the rows if they are stale, then lays out the texts of every grid
// column. With sums, selection and shown columns unchanged it returns before either, which keeps
// frequent paints cheap.
void TTotalsFeature::update()
{
    if (!m_totals)
        return;
    TListTotals &t = *m_totals;
    TBaseListFrame &list = frame();
    plat::DBGridEh *grid = list.DBGridEh1();

    const TotalsBasis basis = basisNow();
    if (!(basis == t.basis))
        t.stale = true;
    // Guarded pointers, because a column may be deleted between two calls: its entry then turns
    // null and no longer equals a new column, even one at the same address.
    QList<QPointer<plat::ColumnEh>> shown;
    for (plat::ColumnEh *c : grid->visibleColumns())
        shown.append(c);
    if (!t.stale && !m_textsChanged && shown == m_columnsSeen)
        return;

    const bool open = basis.rows != nullptr;
    if (t.stale) {
        // The rows by key, for the selection's changes to come; none without key fields,
        // or when the data lacks one: then no row counts as selected.
        const QStringList keyFields = host().keyFields();
        const bool byKey = open && list.MultiSelect() && !list.LookField().isEmpty()
            && std::all_of(keyFields.begin(), keyFields.end(),
                           [&basis](const QString &f) { return basis.rows->fieldIndex(f) >= 0; });
        const bool anySelected = byKey && list.Selects()->Count() > 0;
        // Without usable keys no key list is passed, and without a selection no test function, so
        // that isSelected() is not handed over needlessly.
        t.sumAll(basis, [&list](const QString &field) { return list.CurrencyAmountPrefix(field); },
                 byKey ? &keyFields : nullptr,
                 anySelected ? std::function<bool(const plat::Variant &)>(
                                   [this](const plat::Variant &k) { return host().isSelected(k); })
                             : nullptr);
        t.stale = false;
    }
    // Recorded before the texts are set, so that a repaint caused by them finds nothing changed
    // and returns early above.
    m_textsChanged = false;
    m_columnsSeen = shown;

    // One line per currency when there are several, for all rows and then the selected.
    const std::vector<int> currencies = t.lineCurrencies();
    // At least one line, so that an empty list still shows its count. With CNY and USD and
    // multi-selection on, lines is 2 and footerRows 4: rows 0 and 1 for all rows, 2 and 3 for the
    // selected.
    const int lines = qMax(1, int(currencies.size()));
    const bool perCurrency = currencies.size() > 1;
    const int footerRows = lines * (list.MultiSelect() ? 2 : 1);
    if (grid->footerRowCount() != footerRows) {
        // Not while the grid paints: the footer's height changes the grid's geometry.
        QMetaObject::invokeMethod(
            this, [this, footerRows] { if (m_totals) frame().DBGridEh1()->setFooterRowCount(footerRows); },
            Qt::QueuedConnection);
    }

    auto totalIndex = [&t](const plat::ColumnEh *c) { return t.fieldIndex(c->fieldName()); };
    // The count's text of a line: the currency's rows (by a currency field) or all rows.
    auto countText = [&](int line, bool ofSelected) {
        const QString what = ofSelected ? u"选中"_qs : u"共"_qs;
        if (t.byRowCurrency() && perCurrency) {
            const int g = currencies[std::size_t(line)];
            return u"%1 %2 %L3 条"_qs.arg(t.currency(g), what).arg(t.sums(g, ofSelected).rows);
        }
        // Without a currency on each row the count cannot be divided, so it stands on the first
        // line only, even when multi-currency columns need more lines.
        if (line > 0)
            return QString();
        qint64 rows = 0;
        // With a currency field but a single line, the groups' counts are added up and no currency
        // is named.
        if (t.byRowCurrency()) {
            for (int g : currencies)
                rows += t.sums(g, ofSelected).rows;
        } else {
            rows = t.sums(-1, ofSelected).rows;
        }
        return u"%1 %L2 条"_qs.arg(what).arg(rows);
    };

    // The count under the first shown column of the window's own that has a field, no
    // total and room for it (else under the first such column).
    int needed = 0;
    {
        // The widest count text over all lines and both scopes, plus 6 pixels, so that one column
        // suits every line.
        const QFontMetrics metrics(grid->footerFont());
        for (int line = 0; line < lines; ++line)
            for (bool s : {false, true})
                needed = qMax(needed, metrics.horizontalAdvance(countText(line, s)) + 6);
    }
    // The first candidate is kept as the fallback while a wide enough one is sought. With 80
    // needed and candidates 60, 70 and 120 wide the third is taken; with 60 and 70 alone, the
    // first.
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

    // The number field's name is the column's prefix followed by the currency. Without such a
    // field, or without a format on it, the amount is shown with two decimals and thousands
    // separators.
    auto splitText = [&](int field, int group, const plat::Variant &v) {
        const plat::DataSet *ds = list.dsData()->dataSet();
        const plat::Field *number =
            ds && group >= 0 ? ds->findField(list.CurrencyAmountPrefix(t.fields[field]) + t.currency(group)) : nullptr;
        const QString format = number && !number->displayFormat().isEmpty() ? number->displayFormat() : u",##0.00"_qs;
        return plat::formatNumber(v, format);
    };
    const int scopes = list.MultiSelect() ? 2 : 1;
    // Goes through hidden columns as well, so that no footer keeps an old text.
    for (plat::ColumnEh *c : grid->columns()->list()) {
        const int i = totalIndex(c);
        const plat::Field *f = c->field();
        for (int scope = 0; scope < scopes; ++scope) {
            for (int line = 0; line < lines; ++line) {
                const int row = scope * lines + line;
                QString text;
                bool number = false;
                // With no open data the text stays empty, which blanks every footer cell.
                if (!open) {
                } else if (c == countColumn) {
                    text = countText(line, scope == 1);
                } else if (i >= 0) {
                    // A total of one currency, or of all rows for a field of no currency
                    // on the first line.
                    const bool byCurrency = t.isSplit(i) || t.byRowCurrency();
                    // -1 stands for the sums over all rows, -2 for a total by currency when no
                    // currency occurs. In the second case lines is 1 and the value is that of an
                    // empty FieldTotal, so currencies is not indexed.
                    const int g = byCurrency ? (currencies.empty() ? -2 : currencies[std::size_t(line)]) : -1;
                    if (byCurrency || line == 0) {
                        const plat::Variant v = g == -2 ? FieldTotal().value() : t.sums(g, scope == 1).byField[std::size_t(i)].value();
                        // The multi-currency column (a text) shows its totals in the format
                        // of the currency's number field.
                        text = t.isSplit(i) ? splitText(i, g, v) : f ? f->format(v) : v.toString();
                        // Several currencies share one column here, so each amount needs its
                        // currency in front.
                        if (t.isSplit(i) && perCurrency)
                            text = t.currency(g) + u' ' + text;
                        number = true;
                    }
                }
                c->footer(row)->setText(text);
                c->footer(row)->setNumber(number);
            }
        }
        // Blanks the rows left from a taller layout: going from four rows to two clears rows 2 and
        // 3.
        for (int row = scopes * lines; row < m_rowsWritten; ++row) {
            c->footer(row)->setText(QString());
            c->footer(row)->setNumber(false);
        }
    }
    m_rowsWritten = scopes * lines;
    m_lines = lines;
}

// Builds the rows as values rather than footer texts, so that the export can format them. The
// result is empty when the feature is off, the snapshot has no columns or no data is open.
QList<QList<plat::Variant>> TTotalsFeature::exportTotals(const TListSnapshot &snapshot, bool selected)
{
    QList<QList<plat::Variant>> out;
    const QList<TListSnapshot::Column> &columns = snapshot.columns();
    if (!m_totals || columns.isEmpty())
        return out;
    update(); // the sums of the rows as they are now
    const TListTotals &t = *m_totals;
    if (!t.basis.rows)
        return out;
    auto totalIndex = [&t](const QString &field) { return t.fieldIndex(field); };
    // By a currency field, a line per currency of the rows written when they are several;
    // a multi-currency column has a number column per currency already.
    std::vector<int> currencies;
    qint64 rows = t.sums(-1, selected).rows;
    if (t.byRowCurrency()) {
        rows = 0;
        for (int g : t.lineCurrencies()) {
            // A currency without rows in this export gets no line, though the footer may show one:
            // with only USD rows selected, a single line is written.
            if (t.sums(g, selected).rows > 0)
                currencies.push_back(g);
            rows += t.sums(g, selected).rows;
        }
    }
    const bool perCurrency = currencies.size() > 1;
    int countColumn = 0; // the first column without a total
    // Stops at the last column at the latest, so the index stays valid even if every column has a
    // total.
    while (countColumn < columns.size() - 1 && totalIndex(columns[countColumn].field) >= 0)
        ++countColumn;
    for (int line = 0; line < (perCurrency ? int(currencies.size()) : 1); ++line) {
        const int group = currencies.empty() ? -2 : currencies[std::size_t(line)];
        QList<plat::Variant> cells(columns.size());
        for (int k = 0; k < columns.size(); ++k) {
            const int i = totalIndex(columns[k].field);
            if (i < 0)
                continue;
            int g = -1;
            if (t.isSplit(i)) {
                g = t.groupIndex(columns[k].currency);
                // With several lines, a column tied to one currency is filled only on that
                // currency's line, or its total would be repeated on each.
                if (perCurrency && g != group)
                    continue;
            } else if (t.byRowCurrency()) {
                g = group;
            }
            cells[k] = g == -2 ? FieldTotal().value() : t.sums(g, selected).byField[std::size_t(i)].value();
        }
        // Checked again because the search may have ended on a totalled last column, whose total
        // must not be overwritten by the count.
        if (!columns[countColumn].field.isEmpty() && totalIndex(columns[countColumn].field) < 0)
            cells[countColumn] = perCurrency ? plat::Variant(u"%1 共 %L2 条"_qs.arg(t.currency(group)).arg(t.sums(group, selected).rows))
                                             : plat::Variant(u"共 %L1 条"_qs.arg(rows));
        out.append(cells);
    }
    return out;
}

} // namespace duredoz::listframe
