// The sums of a list's rows: every row summed in one pass over the record set's storage
// order as the view gives it, the selected rows moved in and out by key.
#include "module/listframe/features/ListTotals_p.h"

#include "platform/data/StringList.h"

#include <algorithm>

namespace duredoz::listframe {

using plat::StoredValue;

// Finds or makes the group of a currency code, compared with regard to case. The names, all and
// selected grow together, so one index serves the three. Growing them can move the Sums in memory,
// so a reference from sumsOf() must not be held across this call.
int TListTotals::groupOf(QStringView code)
{
    // A run of rows in the same currency skips the search.
    if (lastGroup >= 0 && currencies[lastGroup] == code)
        return lastGroup;
    qsizetype g = 0;
    while (g < currencies.size() && currencies[g] != code)
        ++g;
    if (g == currencies.size()) {
        currencies.append(code.toString());
        // The new totals take their size from fields, which sumAll() therefore fills before it
        // looks for any group.
        all.push_back(Sums{0, std::vector<FieldTotal>(std::size_t(fields.size()))});
        selected.push_back(Sums{0, std::vector<FieldTotal>(std::size_t(fields.size()))});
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
    // The cast is harmless because sumsOf() picks a reference and changes nothing.
    return const_cast<TListTotals *>(this)->sumsOf(group, ofSelected);
}

// Adds (sign 1) or takes out (sign -1) one row, whose values stand in the order of reads. The same
// path serves both directions, so a row taken out reaches the totals it was added to.
void TListTotals::addRow(const StoredValue *values, int sign, bool toSelected)
{
    if (skipRead >= 0) {
        const StoredValue &mark = values[skipRead];
        const bool zero = mark.kind == StoredValue::Kind::Integer || mark.kind == StoredValue::Kind::Boolean
                              ? mark.integer == 0
                          : mark.kind == StoredValue::Kind::Decimal ? mark.units == 0
                          : mark.kind == StoredValue::Kind::Real    ? mark.real == 0
                                                                    : false;
        // A null or zero mark lets the row count; any other mark, including a text, leaves it out.
        if (!mark.isNull() && !zero)
            return; // a sum itself
    }
    int rowGroup = -1;
    if (currencyRead >= 0) {
        const StoredValue &c = values[currencyRead];
        // With a currency field a null currency gets the group of the empty code, not group -1,
        // which stands for lists without such a field.
        rowGroup = c.kind == StoredValue::Kind::Text ? groupOf(c.text)
                 : c.isNull()                        ? groupOf(QStringView())
                                                     : groupOf(plat::Variant(c.integer).toString());
    }
    Sums &row = sumsOf(rowGroup, toSelected);
    row.rows += sign;
    for (const Source &s : sources) {
        // The row is counted under its own currency, but an amount field that names a currency
        // adds to that one: with the prefix Amt, AmtUSD goes to USD whatever the row's currency
        // is.
        Sums &target = s.group >= 0 ? sumsOf(s.group, toSelected) : row;
        target.byField[std::size_t(s.field)].add(values[s.read], sign);
    }
}

void TListTotals::clearSelected()
{
    // The groups themselves stay, so indexes handed out earlier still fit.
    for (Sums &s : selected)
        s = Sums{0, std::vector<FieldTotal>(std::size_t(fields.size()))};
    plainSelected = Sums{0, std::vector<FieldTotal>(std::size_t(fields.size()))};
}

void TListTotals::sumAll(const TotalsBasis &b, const CurrencyPrefix &currencyPrefix, const QStringList *keyFields,
                         const std::function<bool(const plat::Variant &)> &isSelected)
{
    // The three separators are made one and empty names dropped: "A;B||C" gives A, B and C.
    fields = plat::StringList::splitDelimited(QString(b.fields).replace(u';', u',').replace(u'|', u','), u',');
    fields.removeAll(QString());
    const std::size_t n = std::size_t(fields.size());
    currencies.clear();
    all.clear();
    selected.clear();
    lastGroup = -1;
    plainAll = Sums{0, std::vector<FieldTotal>(n)};
    plainSelected = plainAll;
    reads.clear();
    sources.clear();
    split.assign(n, false);
    currencyRead = -1;
    skipRead = -1;
    // Dropped before the check for rows below, so that without rows moveSelected() finds no key
    // and returns false instead of reading through a null record set.
    key.reset();
    index.clear();
    basis = b;
    if (!b.rows)
        return;

    const plat::Recordset &rs = *b.rows;
    if (const int c = b.currencyField.isEmpty() ? -1 : rs.fieldIndex(b.currencyField); c >= 0) {
        // Holds the place within reads, not the column number: with the currency in column 7 and
        // the mark in column 12, reads starts 7, 12 while currencyRead is 0 and skipRead is 1.
        currencyRead = int(reads.size());
        reads.push_back(c);
    }
    if (const int c = b.skipField.isEmpty() ? -1 : rs.fieldIndex(b.skipField); c >= 0) {
        skipRead = int(reads.size());
        reads.push_back(c);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QString prefix = currencyPrefix ? currencyPrefix(fields[qsizetype(i)]) : QString();
        if (!prefix.isEmpty()) {
            // The column's numbers are the fields named by the prefix and a currency.
            split[i] = true;
            for (int c = 0; c < rs.fieldCount(); ++c) {
                const QString name = rs.fieldInfo(c).name;
                if (!name.startsWith(prefix, Qt::CaseInsensitive))
                    continue;
                // Groups can thus exist before any row is read, and even if no row has an amount
                // in them; lineCurrencies() leaves those out. The code keeps the field name's own
                // case.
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
    // Positions in the record set count from 1. A selected row is added twice, once to the sums of
    // all rows and once to the selected ones.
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
        // A currency counts as shown if a row carries it; failing that, a split column must hold
        // at least one non-null value in it.
        bool shown = currencyRead >= 0 && s.rows > 0;
        for (std::size_t i = 0; i < s.byField.size() && !shown; ++i)
            shown = split[i] && s.byField[i].values > 0;
        if (shown)
            out.push_back(g);
    }
    std::sort(out.begin(), out.end(), [this](int a, int b) { return currencyBefore(currency(a), currency(b)); });
    return out;
}

// Returns true as well when no row has the key; false means that sumAll() had no key fields or no
// rows.
bool TListTotals::moveSelected(const plat::Variant &k, bool selectedNow)
{
    if (!key)
        return false;
    const plat::Recordset &rs = *basis.rows;
    std::vector<StoredValue> values(reads.size());
    // The values are read again from the record set, so it must still hold what sumAll() read;
    // otherwise the subtraction would not match the earlier addition.
    index.forEachRow(k, rs, *key, [&](int p) {
        rs.storedValuesAt(p, reads.data(), int(reads.size()), values.data());
        addRow(values.data(), selectedNow ? 1 : -1, true);
    });
    return true;
}

int TListTotals::fieldIndex(const QString &field) const
{
    // If a field was listed twice, the first one answers.
    for (int i = 0; i < fields.size(); ++i) {
        if (field.compare(fields[i], Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace duredoz::listframe
