#pragma once
// The ledger as the tests rebuild it, apart from the services' SQL: positions as rows per
// portfolio and security, a day's position being the latest row at or before it, and a
// transfer applied as its meaning says (README, "Transfers and their legs"): from its day
// on the giving portfolio holds none of the transferred securities and the receiving one
// holds what the giving one would have held, the line's carrying amounts taking over (at
// cost) or its value as cost, without interest adjustment or fair-value change (at market
// value). Two ledgers are equal when every position of every day is.

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace ledgertest {

struct Amounts {
    std::array<qint64, 5> v{}; // quantity, cost, accrued interest, interest adjustment, fair-value change
    Amounts operator+(const Amounts &o) const;
    Amounts operator-(const Amounts &o) const;
    bool operator==(const Amounts &o) const { return v == o.v; }
    bool isZero() const { return v == std::array<qint64, 5>{}; }
};

using Key = std::pair<qint64, qint64>; // portfolio, security

// One line of a journal entry: the security and the amounts that left the giving side.
struct Line {
    qint64 security = 0;
    Amounts amounts;
    qint64 value = 0; // the transferred value
};

struct Entry {
    qint64 id = 0;
    qint64 giving = 0, receiving = 0, day = 0;
    bool byMarket = false;
    std::vector<Line> lines;
};

class Ledger {
public:
    // Every row of the positions table.
    static Ledger read(const QSqlDatabase &c);

    Amounts at(const Key &k, qint64 day) const;
    // The days of the rows on or after the day.
    std::vector<qint64> daysFrom(const Key &k, qint64 day) const;
    // The positions of a portfolio on the day whose quantity is not zero, by security.
    std::map<qint64, Amounts> holdingsOn(qint64 combi, qint64 day) const;
    // Books the entry as its meaning says.
    void apply(const Entry &e);
    // Takes movements out: every day from each leg's day on loses the leg's amounts.
    void subtract(const Key &k, qint64 day, const Amounts &a);

    // "" when every position of every day is the same in both; otherwise the first one that
    // is not, for the failure message.
    static QString difference(const Ledger &a, const Ledger &b);

private:
    void setFrom(const Key &k, qint64 day, const std::map<qint64, Amounts> &rowsFromDay);
    std::map<Key, std::map<qint64, Amounts>> m_rows;
};

// The journal's entries with their lines as the books keep them (a reversed entry's apart),
// by id; `live` selects the entries not reversed.
std::vector<Entry> readEntries(const QSqlDatabase &c, bool liveOnly);

// Closing prices by security and day.
using Prices = std::map<Key, qint64>;
Prices readPrices(const QSqlDatabase &c);

// Replays the entries in order on `ledger`. Each entry's lines must be exactly what its
// giving portfolio held on its day at that point of the replay, and at market value each
// line's value quantity × that day's closing price rounded half away from zero; "" when
// they are, else what is not.
QString rebuild(Ledger &ledger, const std::vector<Entry> &entries, const Prices &prices);

} // namespace ledgertest
