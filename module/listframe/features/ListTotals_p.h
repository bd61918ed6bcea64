#pragma once
// The totals row's sums: what the totals feature's footer and an export's totals rows show,
// apart from any grid: over a record set's view, given the fields to total. Not part of the
// frame's interface. Everything runs on the user-interface thread.
//
// A total is exact: integers and decimals add up in 128-bit units, doubles as their exact
// sum rounded once, so that taking a row away again leaves what a recount gives. Totals
// never add across currencies: with a currency field each row's values go to its
// currency, and the fields of a multi-currency column (a prefix and the currency) go to
// the currency they name.

#include "module/listframe/ListFrame_p.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace duredoz::listframe {

// The exact sum of doubles as non-overlapping partials (Shewchuk's), rounded once when read.
class ExactSum {
public:
    void add(double x, int sign);
    // The exact sum rounded to the nearest double, ties to even.
    double value() const;

private:
    std::vector<double> m_partials; // increasing magnitude
    int m_nan = 0, m_up = 0, m_down = 0; // the non-finite values, which no partial holds
};

// A field's total, to which rows are added and from which they are taken away.
struct FieldTotal {
    plat::Int128 units = 0;
    int scale = 0;
    ExactSum real;
    bool isReal = false;
    qint64 values = 0; // the non-null values in it

    void add(const plat::StoredValue &v, int sign);
    // The total; nothing to add up totals zero, as a spreadsheet's sum does.
    plat::Variant value() const;
};

// The rows' count and one total per field, of one currency (or of rows that name none).
struct Sums {
    qint64 rows = 0;
    std::vector<FieldTotal> byField;
};

// What the sums were taken over: they are taken again when any of it is another.
struct TotalsBasis {
    const plat::Recordset *rows = nullptr; // null unless the data set is open
    int count = 0;
    QString sort, filter;
    bool multiSelect = false;
    QString keyFields;
    QString fields, currencyField, currencyAmounts;
    QString skipField; // rows that are sums themselves

    bool operator==(const TotalsBasis &) const = default;
};

// The view's positions by key: the rows that a key entering or leaving the selection
// brings or takes. Open addressing over the first position of each distinct key, the
// further positions of a key chained behind it; keys compare as the selection's do.
class KeyIndex {
public:
    void clear();
    void reset(int rows);
    // Positions are added in increasing order, each once.
    void insert(int position, const plat::Variant &key, const plat::Recordset &rs, const KeyColumns &keys);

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
    static quint32 hashOf(const plat::Variant &key);

    std::vector<int> m_slots;    // a position, 0 for a free slot
    std::vector<quint32> m_hash; // by position - 1
    std::vector<int> m_next;     // by position - 1: the key's next position, 0 for none
};

// The sums of the list's rows and of its selected rows, and how the rows' values reach them.
class TListTotals {
public:
    // For a column's field, the prefix of the number fields that carry its amounts per
    // currency; empty for an ordinary column.
    using CurrencyPrefix = std::function<QString(const QString &field)>;

    // Sums every row of the view again (without currencyPrefix no column is one of several
    // currencies). With key fields the rows are indexed by key for the selection's changes
    // to come, and those isSelected accepts are summed as selected.
    void sumAll(const TotalsBasis &basis, const CurrencyPrefix &currencyPrefix, const QStringList *keyFields,
                const std::function<bool(const plat::Variant &)> &isSelected);
    // The rows of a key that entered (selected) or left the selection into or out of the
    // selected sums; false when the rows were summed without key fields (nothing moves).
    bool moveSelected(const plat::Variant &key, bool selected);
    void clearSelected();

    // The currencies a totals line is shown for, in reading order: those with rows (by a
    // currency field) or with amounts (of a multi-currency column). Empty: one line.
    std::vector<int> lineCurrencies() const;
    bool byRowCurrency() const { return currencyRead >= 0; }
    const QString &currency(int group) const { return currencies[std::size_t(group)]; }
    // The group of a currency code; -2 when no row has it.
    int groupIndex(const QString &code) const
    {
        const qsizetype g = currencies.indexOf(code);
        return g < 0 ? -2 : int(g);
    }
    // The sums of a currency, or of the rows that name none (group -1), for all rows or the
    // selected ones.
    const Sums &sums(int group, bool ofSelected) const;
    // Whether a field's totals go by its own currencies (a multi-currency column).
    bool isSplit(int field) const { return split[std::size_t(field)]; }
    // The index among the totalled fields of a field (without regard to case), or -1.
    int fieldIndex(const QString &field) const;

    bool stale = true; // to be summed again from the rows
    TotalsBasis basis; // what they were summed over
    QStringList fields; // the fields totalled, as the window names them

private:
    // A read value's place: a field's total of the row's currency (group -1) or of the
    // currency a multi-currency column's field names.
    struct Source {
        int read;
        int field;
        int group;
    };

    void addRow(const plat::StoredValue *values, int sign, bool toSelected);
    int groupOf(QStringView code);
    Sums &sumsOf(int group, bool ofSelected);

    std::vector<int> reads; // the record-set columns read for each row
    std::optional<KeyColumns> key; // while selected rows are found by key
    KeyIndex index;
    std::vector<Source> sources;
    std::vector<bool> split;
    int currencyRead = -1; // where `reads` has each row's currency; -1: no currency field
    int skipRead = -1;     // where `reads` has the mark of a sum row; -1: every row counts
    QStringList currencies; // the groups, as found
    std::vector<Sums> all, selected; // by group
    Sums plainAll, plainSelected;    // without a currency field
    int lastGroup = -1;
};

} // namespace duredoz::listframe
