// The totals row: the grid's footer with the row count and the exact totals of the fields
// the window names, for all rows and, with multi-selection on, for the selected ones; one
// line per currency when the rows carry several.
//
// The texts are brought up to date when the grid paints: every change the footer must
// follow (a reload, a sort, a hidden or moved column, a selection changed by the mouse)
// repaints the grid. The rows are summed again only when the data changed; a key that
// enters or leaves the selection adds or takes away its own rows, found through an index
// of the rows by key, so that a tick costs the same however much is selected.
#include "module/listframe/Base_ListFrame.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "module/listframe/ListExport.h"
#include "module/listframe/ListTotals_p.h"
#include "platform/data/DataSet.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/Recordset.h"
#include "platform/ui/DBGridEh.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <functional>

namespace duredoz {

using namespace listframe;
using plat::StoredValue;

namespace listframe {

TotalsBasis TotalsBasis::of(const TBaseListFrame &frame)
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
    b.fields = frame.TotalFields();
    b.currencyField = frame.TotalCurrencyField();
    b.currencyAmounts = frame.CurrencyAmountFields();
    return b;
}

TListTotals::TListTotals(TBaseListFrame *frame) : QObject(frame), m_frame(frame)
{
    frame->DBGridEh1()->viewport()->installEventFilter(this);
    const plat::DataSource *source = frame->dsData();
    auto dirty = [this] { stale = true; };
    connect(source, &plat::DataSource::dataChanged, this, dirty);
    connect(source, &plat::DataSource::dataSetChanged, this, dirty);
    connect(source, &plat::DataSource::fieldsChanged, this, dirty);
}

bool TListTotals::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Paint && o == m_frame->DBGridEh1()->viewport())
        m_frame->UpdateTotals();
    return false;
}

int TListTotals::groupOf(QStringView code)
{
    if (lastGroup >= 0 && currencies[lastGroup] == code)
        return lastGroup;
    qsizetype g = 0;
    while (g < currencies.size() && currencies[g] != code)
        ++g;
    if (g == currencies.size()) {
        currencies.append(code.toString());
        all.push_back(Sums{0, std::vector<Total>(std::size_t(fields.size()))});
        selected.push_back(Sums{0, std::vector<Total>(std::size_t(fields.size()))});
    }
    lastGroup = int(g);
    return lastGroup;
}

Sums &TListTotals::sumsOf(int group, bool ofSelected)
{
    if (group < 0)
        return ofSelected ? plainSelected : plainAll;
    return ofSelected ? selected[std::size_t(group)] : all[std::size_t(group)];
}

const Sums &TListTotals::sums(int group, bool ofSelected) const
{
    return const_cast<TListTotals *>(this)->sumsOf(group, ofSelected);
}

void TListTotals::addRow(const StoredValue *values, int sign, bool toSelected)
{
    int rowGroup = -1;
    if (currencyRead >= 0) {
        const StoredValue &c = values[currencyRead];
        rowGroup = c.kind == StoredValue::Kind::Text ? groupOf(c.text)
                 : c.isNull()                        ? groupOf(QStringView())
                                                     : groupOf(plat::Variant(c.integer).toString());
    }
    Sums &row = sumsOf(rowGroup, toSelected);
    row.rows += sign;
    for (const Source &s : sources) {
        Sums &target = s.group >= 0 ? sumsOf(s.group, toSelected) : row;
        target.byField[std::size_t(s.field)].add(values[s.read], sign);
    }
}

void TListTotals::clearSelected()
{
    for (Sums &s : selected)
        s = Sums{0, std::vector<Total>(std::size_t(fields.size()))};
    plainSelected = Sums{0, std::vector<Total>(std::size_t(fields.size()))};
}

void TListTotals::sumAll(const TotalsBasis &b, const QStringList *keyFields,
                         const std::function<bool(const plat::Variant &)> &isSelected)
{
    fields = plat::StringList::splitDelimited(QString(b.fields).replace(u';', u',').replace(u'|', u','), u',');
    fields.removeAll(QString());
    const std::size_t n = std::size_t(fields.size());
    currencies.clear();
    all.clear();
    selected.clear();
    lastGroup = -1;
    plainAll = Sums{0, std::vector<Total>(n)};
    plainSelected = plainAll;
    reads.clear();
    sources.clear();
    split.assign(n, false);
    currencyRead = -1;
    key.reset();
    index.clear();
    basis = b;
    if (!b.rows)
        return;

    const plat::Recordset &rs = *b.rows;
    if (const int c = b.currencyField.isEmpty() ? -1 : rs.fieldIndex(b.currencyField); c >= 0) {
        currencyRead = int(reads.size());
        reads.push_back(c);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QString prefix = m_frame->CurrencyAmountPrefix(fields[qsizetype(i)]);
        if (!prefix.isEmpty()) {
            // The column's numbers are the fields named by the prefix and a currency.
            split[i] = true;
            for (int c = 0; c < rs.fieldCount(); ++c) {
                const QString name = rs.fieldInfo(c).name;
                if (!name.startsWith(prefix, Qt::CaseInsensitive))
                    continue;
                sources.push_back({int(reads.size()), int(i), groupOf(QStringView(name).mid(prefix.size()))});
                reads.push_back(c);
            }
        } else if (const int c = rs.fieldIndex(fields[qsizetype(i)]); c >= 0) {
            sources.push_back({int(reads.size()), int(i), -1});
            reads.push_back(c);
        }
    }

    const int rows = b.count;
    std::vector<StoredValue> values(reads.size());
    if (keyFields) {
        key.emplace(rs, *keyFields);
        index.reset(rows);
    }
    for (int p = 1; p <= rows; ++p) {
        rs.storedValuesAt(p, reads.data(), int(reads.size()), values.data());
        addRow(values.data(), 1, false);
        if (keyFields) {
            const plat::Variant k = key->at(rs, p);
            index.insert(p, k, rs, *key);
            if (isSelected && isSelected(k))
                addRow(values.data(), 1, true);
        }
    }
}

std::vector<int> TListTotals::lineCurrencies() const
{
    std::vector<int> out;
    for (int g = 0; g < int(currencies.size()); ++g) {
        const Sums &s = all[std::size_t(g)];
        bool shown = currencyRead >= 0 && s.rows > 0;
        for (std::size_t i = 0; i < s.byField.size() && !shown; ++i)
            shown = split[i] && s.byField[i].values > 0;
        if (shown)
            out.push_back(g);
    }
    std::sort(out.begin(), out.end(), [this](int a, int b) { return currencyBefore(currency(a), currency(b)); });
    return out;
}

} // namespace listframe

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
            for (int row = 0; row < m_DBGridEh1->footerRowCount(); ++row) {
                c->footer(row)->setText(QString());
                c->footer(row)->setNumber(false);
            }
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
    if (FTotals)
        UpdateTotals();
}

void TBaseListFrame::SetTotalCurrencyField(const QString &v)
{
    m_TotalCurrencyField = v.trimmed();
    if (FTotals)
        UpdateTotals();
}

void TBaseListFrame::SetCurrencyAmountFields(const QString &Field, const QString &Prefix)
{
    const QString key = Field.trimmed().toCaseFolded();
    if (key.isEmpty())
        return;
    if (Prefix.trimmed().isEmpty())
        m_CurrencyAmounts.remove(key);
    else
        m_CurrencyAmounts.insert(key, Prefix.trimmed());
    // Read whenever the totals check what they were summed over: kept as text.
    QStringList pairs;
    for (auto it = m_CurrencyAmounts.cbegin(); it != m_CurrencyAmounts.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    pairs.sort();
    m_CurrencyAmountsText = pairs.join(u';');
    if (FTotals)
        UpdateTotals();
}

QString TBaseListFrame::CurrencyAmountPrefix(const QString &Field) const
{
    return m_CurrencyAmounts.value(Field.trimmed().toCaseFolded());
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
    std::vector<StoredValue> values(t.reads.size());
    t.index.forEachRow(Key, rs, *t.key, [&](int p) {
        rs.storedValuesAt(p, t.reads.data(), int(t.reads.size()), values.data());
        t.addSelected(values.data(), Selected ? 1 : -1);
    });
    t.textsChanged = true;
}

void TBaseListFrame::TotalsSelectionCleared()
{
    if (!FTotals || FTotals->stale)
        return;
    FTotals->clearSelected();
    FTotals->textsChanged = true;
}

void TBaseListFrame::UpdateTotals()
{
    if (!FTotals)
        return;
    TListTotals &t = *FTotals;
    plat::DBGridEh *grid = m_DBGridEh1;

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
        // The rows by key, for the selection's changes to come; none without key fields,
        // or when the data lacks one: then no row counts as selected.
        const QStringList keyFields = FKeyFields->items();
        const bool byKey = open && MultiSelect() && !m_LookField.isEmpty()
            && std::all_of(keyFields.begin(), keyFields.end(),
                           [&basis](const QString &f) { return basis.rows->fieldIndex(f) >= 0; });
        const bool anySelected = byKey && FSelects->Count() > 0;
        t.sumAll(basis, byKey ? &keyFields : nullptr,
                 anySelected ? std::function<bool(const plat::Variant &)>([this](const plat::Variant &k) { return IsSelected(k); })
                             : nullptr);
        t.stale = false;
    }
    t.textsChanged = false;
    t.columnsSeen = shown;

    // One line per currency when there are several, for all rows and then the selected.
    const std::vector<int> currencies = t.lineCurrencies();
    const int lines = qMax(1, int(currencies.size()));
    const bool perCurrency = currencies.size() > 1;
    const int footerRows = lines * (MultiSelect() ? 2 : 1);
    if (grid->footerRowCount() != footerRows) {
        // Not while the grid paints: the footer's height changes the grid's geometry.
        QMetaObject::invokeMethod(
            this, [this, footerRows] { if (FTotals) m_DBGridEh1->setFooterRowCount(footerRows); }, Qt::QueuedConnection);
    }

    auto totalIndex = [&t](const plat::ColumnEh *c) {
        for (int i = 0; i < t.fields.size(); ++i) {
            if (c->fieldName().compare(t.fields[i], Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    // The count's text of a line: the currency's rows (by a currency field) or all rows.
    auto countText = [&](int line, bool ofSelected) {
        const QString what = ofSelected ? u"选中"_qs : u"共"_qs;
        if (t.byRowCurrency() && perCurrency) {
            const int g = currencies[std::size_t(line)];
            return u"%1 %2 %L3 条"_qs.arg(t.currency(g), what).arg(t.sums(g, ofSelected).rows);
        }
        if (line > 0)
            return QString();
        qint64 rows = 0;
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
        const QFontMetrics metrics(grid->footerFont());
        for (int line = 0; line < lines; ++line)
            for (bool s : {false, true})
                needed = qMax(needed, metrics.horizontalAdvance(countText(line, s)) + 6);
    }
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

    auto splitText = [&](int field, int group, const plat::Variant &v) {
        const plat::DataSet *ds = m_dsData->dataSet();
        const plat::Field *number =
            ds && group >= 0 ? ds->findField(CurrencyAmountPrefix(t.fields[field]) + t.currency(group)) : nullptr;
        const QString format = number && !number->displayFormat().isEmpty() ? number->displayFormat() : u",##0.00"_qs;
        return plat::formatNumber(v, format);
    };
    const int scopes = MultiSelect() ? 2 : 1;
    for (plat::ColumnEh *c : grid->columns()->list()) {
        const int i = totalIndex(c);
        const plat::Field *f = c->field();
        for (int scope = 0; scope < scopes; ++scope) {
            for (int line = 0; line < lines; ++line) {
                const int row = scope * lines + line;
                QString text;
                bool number = false;
                if (!open) {
                } else if (c == countColumn) {
                    text = countText(line, scope == 1);
                } else if (i >= 0) {
                    // A total of one currency, or of all rows for a field of no currency
                    // on the first line.
                    const bool byCurrency = t.isSplit(i) || t.byRowCurrency();
                    const int g = byCurrency ? (currencies.empty() ? -2 : currencies[std::size_t(line)]) : -1;
                    if (byCurrency || line == 0) {
                        const plat::Variant v = g == -2 ? Total().value() : t.sums(g, scope == 1).byField[std::size_t(i)].value();
                        // The multi-currency column (a text) shows its totals in the format
                        // of the currency's number field.
                        text = t.isSplit(i) ? splitText(i, g, v) : f ? f->format(v) : v.toString();
                        if (t.isSplit(i) && perCurrency)
                            text = t.currency(g) + u' ' + text;
                        number = true;
                    }
                }
                c->footer(row)->setText(text);
                c->footer(row)->setNumber(number);
            }
        }
        for (int row = scopes * lines; row < t.rowsWritten; ++row) {
            c->footer(row)->setText(QString());
            c->footer(row)->setNumber(false);
        }
    }
    t.rowsWritten = scopes * lines;
}

QList<QList<plat::Variant>> TBaseListFrame::ExportTotals(const TListSnapshot &Snapshot, bool Selected)
{
    QList<QList<plat::Variant>> out;
    const QList<TListSnapshot::Column> &columns = Snapshot.columns();
    if (!FTotals || columns.isEmpty())
        return out;
    UpdateTotals(); // the sums of the rows as they are now
    const TListTotals &t = *FTotals;
    if (!t.basis.rows)
        return out;
    auto totalIndex = [&t](const QString &field) {
        for (int i = 0; i < t.fields.size(); ++i) {
            if (field.compare(t.fields[i], Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    // By a currency field, a line per currency of the rows written when they are several;
    // a multi-currency column has a number column per currency already.
    std::vector<int> currencies;
    qint64 rows = t.sums(-1, Selected).rows;
    if (t.byRowCurrency()) {
        rows = 0;
        for (int g : t.lineCurrencies()) {
            if (t.sums(g, Selected).rows > 0)
                currencies.push_back(g);
            rows += t.sums(g, Selected).rows;
        }
    }
    const bool perCurrency = currencies.size() > 1;
    int countColumn = 0; // the first column without a total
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
                if (perCurrency && g != group)
                    continue;
            } else if (t.byRowCurrency()) {
                g = group;
            }
            cells[k] = g == -2 ? Total().value() : t.sums(g, Selected).byField[std::size_t(i)].value();
        }
        if (!columns[countColumn].field.isEmpty() && totalIndex(columns[countColumn].field) < 0)
            cells[countColumn] = perCurrency ? plat::Variant(u"%1 共 %L2 条"_qs.arg(t.currency(group)).arg(t.sums(group, Selected).rows))
                                             : plat::Variant(u"共 %L1 条"_qs.arg(rows));
        out.append(cells);
    }
    return out;
}

} // namespace duredoz
