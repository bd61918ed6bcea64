#include "fundhost/import/ImportPositions.h"

#include "fundhost/OperatorText.h"
#include "fundhost/PostingPeriods.h"
#include "fundhost/import/CellValues.h"

#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <cstring>

namespace fundhost::importing {

namespace {

bool held(const qint64 *a)
{
    return a[0] != 0 || a[1] != 0 || a[2] != 0 || a[3] != 0 || a[4] != 0;
}

bool same(const qint64 *a, const qint64 *b)
{
    return std::memcmp(a, b, 5 * sizeof(qint64)) == 0;
}

QString amountsChange(const qint64 *before, const qint64 *after)
{
    static const char16_t *const names[] = {u"持仓数量", u"成本", u"应收利息", u"利息调整", u"公允价值变动"};
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        if (before[i] != after[i])
            parts << QStringLiteral("%1 %2 → %3").arg(QString::fromUtf16(names[i]), exactAmountText(before[i]),
                                                     exactAmountText(after[i]));
    return parts.join(QStringLiteral("，"));
}

} // namespace

struct ImportPositions::Group {
    qint64 combi;
    qint32 day;
    std::size_t from, to; // rows of m_data.positions
};

ImportPositions::ImportPositions(const Database &db, ImportData &data, ImportReport &report, ImportBooks &books,
                                 const Progress &progress)
    : m_db(db), m_data(data), m_report(report), m_books(books), m_problems(report), m_progress(progress)
{
}

void ImportPositions::check(bool lock)
{
    std::vector<PositionRow> &rows = m_data.positions;
    for (PositionRow &r : rows)
        r.action = Skip;
    // Unresolved rows (combi 0) last; the rest by portfolio, day and security, then as read.
    std::sort(rows.begin(), rows.end(), [this](const PositionRow &a, const PositionRow &b) {
        const qint64 ca = combiOf(a), cb = combiOf(b);
        if ((ca == 0) != (cb == 0))
            return cb == 0;
        if (ca != cb)
            return ca < cb;
        if (a.day != b.day)
            return a.day < b.day;
        if (a.security != b.security)
            return a.security < b.security;
        return a.source != b.source ? a.source < b.source : a.row < b.row;
    });
    std::size_t end = 0;
    while (end < rows.size() && combiOf(rows[end]) != 0)
        ++end;

    // The same portfolio, security and day twice: which one is meant is not for the import
    // to guess (two lots may be meant to add up).
    for (std::size_t i = 1; i < end; ++i) {
        const PositionRow &a = rows[i - 1];
        PositionRow &b = rows[i];
        if (combiOf(a) == combiOf(b) && a.day == b.day && a.security == b.security) {
            b.action = Duplicate;
            m_problems.add(m_data, b, columnText(m_data, b, Field::SecCode),
                           QStringLiteral("同一组合、证券和日期的持仓已在%1第 %2 行")
                               .arg(a.source == b.source ? QString() : m_data.sources[a.source].where + u' ')
                               .arg(a.row));
        }
    }

    if (lock && m_db.dialect() == Dialect::Postgres) {
        std::vector<qint64> combis;
        for (std::size_t i = 0; i < end; ++i)
            if (combiOf(rows[i]) > 0 && (combis.empty() || combis.back() != combiOf(rows[i])))
                combis.push_back(combiOf(rows[i]));
        std::vector<qint64> sets;
        for (qint64 c : combis) {
            m_db.lockRows(QStringLiteral("SELECT l_id FROM portfolios WHERE l_id = ? FOR UPDATE"), {c});
            sets.push_back(m_books.portfolioById(c)->set);
        }
        // As a transfer: a close waits for the import, or the import for the close.
        holdClosing(m_db, sets);
    }

    std::size_t i = 0;
    while (i < end) {
        const qint64 combi = combiOf(rows[i]);
        std::size_t combiEnd = i;
        while (combiEnd < end && combiOf(rows[combiEnd]) == combi)
            ++combiEnd;
        const bool manyDays = rows[i].day != rows[combiEnd - 1].day;
        m_carried.clear();
        while (i < combiEnd) {
            std::size_t dayEnd = i;
            while (dayEnd < combiEnd && rows[dayEnd].day == rows[i].day)
                ++dayEnd;
            checkGroup(Group{combi, rows[i].day, i, dayEnd}, manyDays);
            m_progress(QStringLiteral("正在核对持仓"), qint64(dayEnd), qint64(rows.size()));
            i = dayEnd;
        }
    }
}

void ImportPositions::checkGroup(const Group &g, bool manyDays)
{
    ImportCounts &counts = m_report.counts[std::size_t(ImportKind::Positions)];
    std::vector<PositionRow> &rows = m_data.positions;
    // The changes are kept for the refusals only where one may apply, so that a new day's
    // million rows cost no second list.
    const bool keep = mayRefuse(g);
    std::vector<std::pair<qint64, qint64>> changed; // security, row (>= 0) or closed out (-index - 1)
    const auto countRow = [&](PositionRow &r, const qint64 *base) {
        if (same(r.amounts, base)) {
            ++counts.unchanged;
            return;
        }
        r.action = Write;
        if (keep)
            changed.emplace_back(r.security, qint64(&r - rows.data()));
        if (held(base)) {
            ++counts.changed;
            if (m_books.notingChanges())
                m_books.noteChange(QStringLiteral("持仓 %1 %2 %3 %4：%5")
                                   .arg(m_books.setText(m_books.portfolioById(g.combi)->set),
                                        m_books.portfolioById(g.combi)->code, m_data.codes.at(r.code),
                                        dayText(g.day), amountsChange(base, r.amounts)));
        } else {
            ++counts.added;
        }
    };
    const auto carry = [&](qint64 security, const qint64 *amounts) {
        if (!manyDays)
            return;
        Carried &c = m_carried[security];
        c.day = c.seen = g.day;
        std::memcpy(c.amounts, amounts, sizeof c.amounts);
    };
    static const qint64 zero[5] = {};
    // Noted once the ledger's rows are read: a server connection streams one result at a time,
    // and naming a security is a query of its own.
    std::vector<std::pair<qint64, QString>> closingNotes;
    const auto closeOut = [&](qint64 security, const qint64 *base) {
        closedOut.push_back({g.combi, security, g.day});
        if (keep)
            changed.emplace_back(security, -qint64(closedOut.size()));
        ++counts.closedOut;
        if (m_books.notingChanges())
            closingNotes.emplace_back(security, amountsChange(base, zero));
        carry(security, zero);
    };

    // The ledger's position of every security on the day (its latest row at or before it),
    // by security, merged with the day's rows. A portfolio the file adds has none.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT p.l_security, p.l_date, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust, p.en_fv_change"
        " FROM positions p WHERE p.l_combi = ? AND p.l_date = (SELECT MAX(b.l_date) FROM positions b"
        " WHERE b.l_combi = p.l_combi AND b.l_security = p.l_security AND b.l_date <= ?) ORDER BY p.l_security"));
    Database::exec(q, {g.combi, g.day});
    bool more = q.next();
    qint64 ledger[5];
    std::size_t k = g.from;
    for (;;) {
        // A duplicate stays out of the reckoning: the first row of its key stands for it.
        while (k < g.to && rows[k].action == Duplicate)
            ++k;
        const qint64 ledgerSecurity = more ? q.value(0).toLongLong() : LLONG_MAX;
        const qint64 rowSecurity = k < g.to ? rows[k].security : LLONG_MAX;
        if (ledgerSecurity == LLONG_MAX && rowSecurity == LLONG_MAX)
            break;
        const qint64 security = qMin(ledgerSecurity, rowSecurity);
        const qint64 *base = zero;
        qint32 baseDay = INT_MIN;
        if (ledgerSecurity == security) {
            for (int a = 0; a < 5; ++a)
                ledger[a] = q.value(2 + a).toLongLong();
            base = ledger;
            baseDay = q.value(1).toInt();
            more = q.next();
        }
        if (manyDays) {
            // The file's own earlier day wins over an older ledger row.
            const auto c = m_carried.find(security);
            if (c != m_carried.end()) {
                if (c->day >= baseDay)
                    base = c->amounts;
                c->seen = g.day;
            }
        }
        if (rowSecurity == security) {
            PositionRow &r = rows[k++];
            countRow(r, base);
            carry(security, r.amounts);
        } else if (held(base)) {
            closeOut(security, base);
        }
    }
    q.finish();
    for (const auto &[security, what] : closingNotes)
        m_books.noteChange(QStringLiteral("持仓 %1 %2 证券 %3 %4：文件中没有，结清（%5）")
                               .arg(m_books.setText(m_books.portfolioById(g.combi)->set), m_books.portfolioById(g.combi)->code,
                                    m_books.securityText(security), dayText(g.day), what));
    if (manyDays) {
        // What the file's earlier days hold that neither this day nor the ledger names.
        std::vector<qint64> left;
        for (auto c = m_carried.cbegin(); c != m_carried.cend(); ++c)
            if (c->seen != g.day && held(c->amounts))
                left.push_back(c.key());
        std::sort(left.begin(), left.end());
        for (qint64 security : left) {
            const Carried before = m_carried.value(security);
            closeOut(security, before.amounts);
        }
    }
    if (!changed.empty())
        refuseChanges(g, changed);
}

bool ImportPositions::mayRefuse(const Group &g) const
{
    if (g.combi < 0)
        return false; // a portfolio the file adds: no holdings, no legs, no closed period yet
    if (!isOpenForPostings(m_db, m_books.portfolioById(g.combi)->set, g.day))
        return true;
    for (const char *table : {"holdings", "transfer_legs"}) {
        QSqlQuery q = m_db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE l_combi = ? AND l_date >= ? LIMIT 1")
                                       .arg(QLatin1String(table)));
        Database::exec(q, {g.combi, g.day});
        if (q.next())
            return true;
    }
    return false;
}

void ImportPositions::refuseChanges(const Group &g, const std::vector<std::pair<qint64, qint64>> &changed)
{
    const ImportBooks::Portfolio *combi = m_books.portfolioById(g.combi);
    const QString portfolio = QStringLiteral("组合“%1”（%2）").arg(combi->code, m_books.setText(combi->set));
    // Rows are refused one by one; the positions the day would close out, per reason, in one.
    QList<QPair<QString, QStringList>> closing;
    const auto refuse = [&](const std::pair<qint64, qint64> &c, const QString &reason) {
        if (c.second >= 0) {
            const PositionRow &r = m_data.positions[std::size_t(c.second)];
            m_problems.add(m_data, r, columnText(m_data, r, Field::Day), reason);
            return;
        }
        auto it = std::find_if(closing.begin(), closing.end(), [&reason](const auto &e) { return e.first == reason; });
        if (it == closing.end())
            it = closing.insert(closing.end(), {reason, {}});
        it->second << m_books.securityText(c.first);
    };
    const auto reportClosing = [&] {
        const PositionRow &first = m_data.positions[g.from];
        for (const auto &[reason, securities] : std::as_const(closing)) {
            QString names = securities.mid(0, 10).join(QStringLiteral("、"));
            if (securities.size() > 10)
                names += QStringLiteral(" 等 %1 只").arg(securities.size());
            m_problems.add(m_data.sources[first.source], 0, {},
                           QStringLiteral("文件中%1%2 的持仓没有证券 %3，导入需将其结清，但%4").arg(portfolio, dayText(g.day), names, reason));
        }
    };

    if (!isOpenForPostings(m_db, combi->set, g.day)) {
        // Worded as every refusal of a closed day ("账套 1_… 已结账至 …，不能…").
        const QString reason = QStringLiteral("%1，不能导入 %2 的持仓").arg(closedText(m_db, combi->set), dayText(g.day));
        for (const auto &c : changed)
            refuse(c, reason);
        reportClosing();
        return;
    }

    QHash<qint64, qint64> legs; // security: its first transfer with a leg on or after the day
    {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT l_security, MIN(l_transfer) FROM transfer_legs WHERE l_combi = ? AND l_date >= ? GROUP BY l_security"));
        Database::exec(q, {g.combi, g.day});
        while (q.next())
            legs.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    }
    QList<QPair<qint32, bool>> holdings; // days with generated holdings, transferred or not
    {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT l_date, MAX(c_finish) FROM holdings WHERE l_combi = ? AND l_date >= ? GROUP BY l_date ORDER BY l_date"));
        Database::exec(q, {g.combi, g.day});
        while (q.next())
            holdings.append({q.value(0).toInt(), q.value(1).toString() == u"1"});
    }
    QHash<qint64, qint32> nextRow; // security: the ledger's next row after the day
    if (!holdings.isEmpty()) {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT l_security, MIN(l_date) FROM positions WHERE l_combi = ? AND l_date > ? GROUP BY l_security"));
        Database::exec(q, {g.combi, g.day});
        while (q.next())
            nextRow.insert(q.value(0).toLongLong(), q.value(1).toInt());
    }
    for (const auto &c : changed) {
        const qint32 until = nextRow.value(c.first, INT_MAX);
        const auto generated = std::find_if(holdings.cbegin(), holdings.cend(), [until](const auto &h) { return h.first < until; });
        if (generated != holdings.cend()) {
            refuse(c, QStringLiteral("%1%2 的持仓%3，导入会改变这一天的持仓")
                          .arg(portfolio, dayText(generated->first),
                               generated->second ? QStringLiteral("已调出") : QStringLiteral("已生成")));
        } else if (const auto leg = legs.constFind(c.first); leg != legs.constEnd()) {
            refuse(c, QStringLiteral("该证券在 %1 及以后已有持仓调出或调入的记账（调出 %2），导入会使调出记录与台账不一致")
                          .arg(dayText(g.day))
                          .arg(*leg));
        }
    }
    reportClosing();
}

} // namespace fundhost::importing
