/*
 * Loads positions, journal entries and closing prices into memory and replays the entries there.
 * Ledger::read() gives the starting rows; rebuild() checks an entry against the ledger as it
 * stands at that point, books it with apply() and goes on to the next, so the order of entries
 * matters; difference() then compares two ledgers. Rows are sparse: a day without its own row
 * takes the amounts of the latest earlier one, so positions are looked up through at(), while
 * setFrom() and subtract() rewrite rows from a day on. A failing query ends the process, whereas a
 * mismatch comes back as text.
 */
#include "LedgerModel.h"

#include "platform/data/Variant.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <set>

namespace ledgertest {

Amounts Amounts::operator+(const Amounts &o) const
{
    Amounts r;
    for (std::size_t i = 0; i < v.size(); ++i)
        r.v[i] = v[i] + o.v[i];
    return r;
}

Amounts Amounts::operator-(const Amounts &o) const
{
    Amounts r;
    for (std::size_t i = 0; i < v.size(); ++i)
        r.v[i] = v[i] - o.v[i];
    return r;
}

namespace {

QString text(const Amounts &a)
{
    return QStringLiteral("%1/%2/%3/%4/%5").arg(a.v[0]).arg(a.v[1]).arg(a.v[2]).arg(a.v[3]).arg(a.v[4]);
}

// Reads five consecutive columns starting at `first`. The SELECTs must name them in the order of
// Amounts::v, quantity first, because nothing here checks column names.
Amounts amountsAt(const QSqlQuery &q, int first)
{
    Amounts a;
    for (int i = 0; i < 5; ++i)
        a.v[std::size_t(i)] = q.value(first + i).toLongLong();
    return a;
}

// Callers go straight to next() without checking for errors, since qFatal ends the process on a
// failed query. Forward-only has to be set before exec() to take effect.
QSqlQuery run(const QSqlDatabase &c, const QString &sql)
{
    QSqlQuery q(c);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

} // namespace

// The rows need no ORDER BY: the inner map sorts them by day, which the searches in at(),
// daysFrom() and setFrom() rely on.
Ledger Ledger::read(const QSqlDatabase &c)
{
    Ledger l;
    QSqlQuery q = run(c, QStringLiteral("SELECT l_combi, l_security, l_date, en_quantity, en_cost, en_interest,"
                                        " en_int_adjust, en_fv_change FROM positions"));
    while (q.next())
        l.m_rows[{q.value(0).toLongLong(), q.value(1).toLongLong()}][q.value(2).toLongLong()] = amountsAt(q, 3);
    return l;
}

Amounts Ledger::at(const Key &k, qint64 day) const
{
    const auto rows = m_rows.find(k);
    if (rows == m_rows.end())
        return {};
    // upper_bound finds the first row after the day, so the one before it is in force. With rows
    // on days 10 and 15, day 12 gives the row of 10, day 15 its own row, and day 9 stops at
    // begin() and gives zeros.
    auto it = rows->second.upper_bound(day);
    if (it == rows->second.begin())
        return {};
    return std::prev(it)->second;
}

std::vector<qint64> Ledger::daysFrom(const Key &k, qint64 day) const
{
    std::vector<qint64> out;
    if (const auto rows = m_rows.find(k); rows != m_rows.end())
        for (auto it = rows->second.lower_bound(day); it != rows->second.end(); ++it)
            out.push_back(it->first);
    return out;
}

std::map<qint64, Amounts> Ledger::holdingsOn(qint64 combi, qint64 day) const
{
    std::map<qint64, Amounts> out;
    // Keys sort by portfolio first, so starting at the smallest possible security reaches all of
    // the portfolio's keys in one run, ending where the portfolio changes.
    for (auto it = m_rows.lower_bound({combi, std::numeric_limits<qint64>::min()}); it != m_rows.end() && it->first.first == combi;
         ++it) {
        const Amounts a = at(it->first, day);
        // Quantity alone decides: a position of quantity zero is left out even if its cost or
        // interest is not zero.
        if (a.v[0] != 0)
            out[it->first.second] = a;
    }
    return out;
}

void Ledger::setFrom(const Key &k, qint64 day, const std::map<qint64, Amounts> &rowsFromDay)
{
    auto &rows = m_rows[k];
    // The old rows must go first, because map::insert keeps an existing row instead of overwriting
    // it. `rowsFromDay` should hold no day before `day`; earlier rows stay as they are.
    rows.erase(rows.lower_bound(day), rows.end());
    rows.insert(rowsFromDay.begin(), rowsFromDay.end());
}

// Only the security and the value are taken from a line; the amounts moved come from the ledger
// itself. That is why rebuild() compares the two before it calls this.
void Ledger::apply(const Entry &e)
{
    for (const Line &l : e.lines) {
        const Key g{e.giving, l.security}, r{e.receiving, l.security};
        const Amounts held = at(g, e.day);
        Amounts in = held;
        // At market value the quantity and accrued interest carry over, the line's value replaces
        // the cost, and the last two amounts start at zero.
        if (e.byMarket)
            in = Amounts{{held.v[0], l.value, held.v[2], 0, 0}};
        // Either side can change only on a day with a row, so the entry's day and the later row
        // days of both sides are enough to describe the result.
        std::set<qint64> days = {e.day};
        for (const Key &k : {g, r})
            if (const auto rows = m_rows.find(k); rows != m_rows.end())
                for (auto it = rows->second.lower_bound(e.day); it != rows->second.end(); ++it)
                    days.insert(it->first);
        // From the day on the receiving side holds what it held, what came in, and every
        // later movement of the giving side; the giving side holds none of it.
        std::map<qint64, Amounts> received;
        // Say the giving side holds 100 on day 5 and 130 on day 8, and the receiving side 20
        // throughout. A transfer on day 5 gives 20 + 100 + 0 = 120 on day 5 and 20 + 100 + 30 =
        // 150 on day 8. All days are computed before setFrom() changes either side, as at() would
        // otherwise read rows already rewritten.
        for (qint64 d : days)
            received[d] = at(r, d) + in + (at(g, d) - held);
        setFrom(r, e.day, received);
        setFrom(g, e.day, {{e.day, Amounts{}}});
    }
}

void Ledger::subtract(const Key &k, qint64 day, const Amounts &a)
{
    auto &rows = m_rows[k];
    // A row is needed on the day itself, or the change would start only at the next one. The right
    // side is evaluated first, so at() still finds the earlier row and not the new empty one. With
    // 100 on day 3 and 150 on day 9, taking 40 out from day 5 leaves 100, 60 and 110 on days 3, 5
    // and 9.
    if (!rows.count(day))
        rows[day] = at(k, day);
    for (auto it = rows.lower_bound(day); it != rows.end(); ++it)
        it->second = it->second - a;
}

QString Ledger::difference(const Ledger &a, const Ledger &b)
{
    std::set<Key> keys;
    for (const Ledger *l : {&a, &b})
        for (const auto &[k, rows] : l->m_rows)
            keys.insert(k);
    for (const Key &k : keys) {
        std::set<qint64> days;
        for (const Ledger *l : {&a, &b})
            if (const auto rows = l->m_rows.find(k); rows != l->m_rows.end())
                for (const auto &[d, amounts] : rows->second)
                    days.insert(d);
        // Comparing through at() on the row days of both ledgers ignores how the rows are laid
        // out: a row that repeats the one before it, or a zero row against no row, is no
        // difference.
        for (qint64 d : days)
            if (!(a.at(k, d) == b.at(k, d)))
                return QStringLiteral("portfolio %1 security %2 day %3: %4 against %5")
                    .arg(k.first)
                    .arg(k.second)
                    .arg(d)
                    .arg(text(a.at(k, d)), text(b.at(k, d)));
    }
    return {};
}

std::vector<Entry> readEntries(const QSqlDatabase &c, bool liveOnly)
{
    // Keyed by id, so the result comes out in id order, the order in which rebuild() replays it.
    std::map<qint64, Entry> entries;
    QSqlQuery t = run(c, QStringLiteral("SELECT l_id, l_combi_from, l_combi_to, l_date, l_price_mode, c_state FROM transfers"));
    while (t.next()) {
        if (liveOnly && t.value(5).toString() == QLatin1String("2"))
            continue;
        Entry &e = entries[t.value(0).toLongLong()];
        e.id = t.value(0).toLongLong();
        e.giving = t.value(1).toLongLong();
        e.receiving = t.value(2).toLongLong();
        e.day = t.value(3).toLongLong();
        e.byMarket = t.value(4).toInt() == 1;
    }
    for (const QString &sql :
         {QStringLiteral("SELECT l.l_transfer, l.l_security, h.en_quantity, h.en_cost, h.en_interest, h.en_int_adjust,"
                         " h.en_fv_change, l.en_value FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding"),
          QStringLiteral("SELECT l_transfer, l_security, en_quantity, en_cost, en_interest, en_int_adjust, en_fv_change,"
                         " en_value FROM reversed_lines")}) {
        QSqlQuery q = run(c, sql);
        // Lines of an entry skipped above find no match here and are dropped.
        while (q.next())
            if (auto it = entries.find(q.value(0).toLongLong()); it != entries.end())
                it->second.lines.push_back({q.value(1).toLongLong(), amountsAt(q, 2), q.value(7).toLongLong()});
    }
    std::vector<Entry> out;
    for (auto &[id, e] : entries)
        out.push_back(std::move(e));
    return out;
}

// Key is reused here as security and day, not as portfolio and security.
Prices readPrices(const QSqlDatabase &c)
{
    Prices p;
    QSqlQuery q = run(c, QStringLiteral("SELECT l_security, l_date, en_close FROM prices"));
    while (q.next())
        p[{q.value(0).toLongLong(), q.value(1).toLongLong()}] = q.value(2).toLongLong();
    return p;
}

QString rebuild(Ledger &ledger, const std::vector<Entry> &entries, const Prices &prices)
{
    for (const Entry &e : entries) {
        const std::map<qint64, Amounts> held = ledger.holdingsOn(e.giving, e.day);
        std::map<qint64, Amounts> lines;
        for (const Line &l : e.lines)
            lines[l.security] = l.amounts;
        // The loop names the first held security whose line is missing or differs. If it finds
        // none, the maps can differ only by lines of securities not held, which the last message
        // reports.
        if (lines != held) {
            for (const auto &[s, a] : held)
                if (!lines.count(s) || !(lines[s] == a))
                    return QStringLiteral("transfer %1: security %2 held %3, line %4")
                        .arg(e.id)
                        .arg(s)
                        .arg(text(a), lines.count(s) ? text(lines[s]) : QStringLiteral("none"));
            return QStringLiteral("transfer %1: a line of a security not held (%2 lines, %3 held)")
                .arg(e.id)
                .arg(lines.size())
                .arg(held.size());
        }
        if (e.byMarket)
            for (const Line &l : e.lines) {
                const auto close = prices.find({l.security, e.day});
                if (close == prices.end())
                    return QStringLiteral("transfer %1: at market value without a price of %2").arg(e.id).arg(l.security);
                // The product can exceed 64 bits, hence Int128. Half the divisor is added away
                // from zero: 25000 gives 3, 24999 gives 2 and -25000 gives -3.
                const plat::Int128 p = plat::Int128(l.amounts.v[0]) * close->second;
                const qint64 value = qint64(p >= 0 ? (p + 5000) / 10000 : (p - 5000) / 10000);
                if (value != l.value)
                    return QStringLiteral("transfer %1: security %2 valued %3, not %4").arg(e.id).arg(l.security).arg(l.value).arg(value);
            }
        ledger.apply(e);
    }
    return {};
}

} // namespace ledgertest
