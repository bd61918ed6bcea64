// "CombiCC_ZC": a portfolio's generated holdings of a day move into the portfolio of the
// same code in another account set, both legs and the journal entry in one transaction,
// written as a handful of set-based statements (README, "Transfers and their legs"), on a
// day open in both account sets.

#include "fundhost/TransferMethod.h"

#include "fundhost/JournalEvents.h"
#include "fundhost/Ledger.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"
#include "fundhost/PostingPeriods.h"

#include <limits>

namespace fundhost {

namespace {

// The lines of one transfer, from the checks to the booked legs.
class Booking {
public:
    Booking(const Database &db, qint64 giving, qint64 receiving, qint64 day, bool byMarket)
        : m_db(db), m_giving(giving), m_receiving(receiving), m_day(day), m_byMarket(byMarket)
    {
    }

    qint64 finishedLines() const
    {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '1'"));
        Database::exec(q, {m_giving, m_day});
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    // "code name" of the first open lines (h, with their security s and `joins`) that match
    // `condition`, and how many there are.
    QPair<QStringList, qint64> offending(const QString &condition, const QString &joins = {}) const
    {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT s.vc_code, s.vc_name FROM holdings h JOIN securities s ON s.l_id = h.l_security"
            " %1 WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0' AND (%2) ORDER BY h.l_id")
                                       .arg(joins, condition));
        Database::exec(q, {m_giving, m_day});
        QStringList names;
        qint64 n = 0;
        while (q.next())
            if (++n <= 10)
                names << QStringLiteral("%1 %2").arg(q.value(0).toString(), q.value(1).toString());
        return {names, n};
    }

    static QString nameList(const QPair<QStringList, qint64> &found)
    {
        QString names = found.first.join(QStringLiteral("、"));
        if (found.second > found.first.size())
            names += QStringLiteral(" 等 %1 只").arg(found.second);
        return names;
    }

    void checkPrices() const
    {
        const QString prices = QStringLiteral("LEFT JOIN prices pr ON pr.l_security = h.l_security AND pr.l_date = h.l_date");
        const auto missing = offending(QStringLiteral("pr.en_close IS NULL"), prices);
        if (missing.second > 0)
            throw ServiceError(QStringLiteral("%1 没有以下证券的收盘价，不能按市值调出：%2").arg(dayText(m_day), nameList(missing)));
        const auto tooLarge = offending(m_db.dialect() == Dialect::Sqlite
                                            ? QStringLiteral("typeof(%1) <> 'integer'").arg(marketValueSql())
                                            : QStringLiteral("abs(round(h.en_quantity::numeric * pr.en_close / 10000))"
                                                             " > 9223372036854775807"),
                                        prices);
        if (tooLarge.second > 0)
            throw ServiceError(QStringLiteral("证券 %1 的市值超出范围").arg(tooLarge.first.constFirst().section(u' ', 0, 0)));
    }

    // A line moves out what the ledger holds now: lines generated before another transfer
    // took the position away would leave a negative position behind. Read after booking:
    // the giving row of the day then holds what is left, which must not change sign.
    void checkPositionsStillHeld() const
    {
        // The securities are named only when some are found.
        const QString gone = QStringLiteral(
            "SELECT g.l_security FROM transfer_legs g JOIN positions p ON p.l_combi = g.l_combi"
            " AND p.l_security = g.l_security AND p.l_date = g.l_date WHERE g.l_transfer = ? AND g.l_combi = ? AND g.l_date = ?"
            " AND ((g.en_quantity < 0 AND p.en_quantity < 0) OR (g.en_quantity > 0 AND p.en_quantity > 0))");
        QSqlQuery first = m_db.prepare(gone + QStringLiteral(" LIMIT 1"));
        Database::exec(first, {m_transfer, m_giving, m_day});
        if (!first.next())
            return;
        first.finish();
        QSqlQuery q = m_db.prepare(QStringLiteral("SELECT s.vc_code, s.vc_name FROM (%1) x JOIN securities s ON s.l_id = x.l_security"
                                                  " ORDER BY x.l_security")
                                       .arg(gone));
        Database::exec(q, {m_transfer, m_giving, m_day});
        QPair<QStringList, qint64> names;
        while (q.next())
            if (++names.second <= 10)
                names.first << QStringLiteral("%1 %2").arg(q.value(0).toString(), q.value(1).toString());
        throw ServiceError(QStringLiteral("组合持仓生成后台账已变动，以下证券的持仓已不足：%1；请重新生成组合持仓后再调出")
                               .arg(nameList(names)));
    }

    // The journal entry and its lines, each line valued at market value or at cost; the
    // number of lines.
    qint64 journal(qint64 userId, const QString &now, qint64 fromSet, qint64 toSet)
    {
        QSqlQuery j = m_db.prepare(QStringLiteral(
            "INSERT INTO transfers (l_user, d_time, l_fund_from, l_fund_to, l_combi_from, l_combi_to, l_date,"
            " l_price_mode, l_lines, en_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) RETURNING l_id"));
        Database::exec(j, {userId, now, fromSet, toSet, m_giving, m_receiving, m_day, m_byMarket ? 1 : 2});
        if (!j.next())
            throw ServiceError(QStringLiteral("数据库未返回新记录的编号"));
        m_transfer = j.value(0).toLongLong();
        j.finish();

        QSqlQuery l = m_db.prepare(QStringLiteral(
            "INSERT INTO transfer_lines (l_transfer, l_holding, l_security, en_quantity, en_value)"
            " SELECT CAST(? AS BIGINT), h.l_id, h.l_security, h.en_quantity, %1 FROM holdings h"
            " LEFT JOIN prices pr ON pr.l_security = h.l_security AND pr.l_date = h.l_date"
            " WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0'")
                                       .arg(m_byMarket ? marketValueSql() : QStringLiteral("h.en_cost")));
        Database::exec(l, {m_transfer, m_giving, m_day});
        return l.numRowsAffected();
    }

    // Per settlement currency; the journal keeps their sum and the number of lines.
    QList<QPair<QString, qint64>> totals(qint64 lines)
    {
        QList<QPair<QString, qint64>> out;
        qint64 all = 0;
        const QString tooLarge = QStringLiteral("调出金额合计超出范围");
        try {
            QSqlQuery q = m_db.prepare(QStringLiteral(
                "SELECT s.vc_jsbz, CAST(SUM(l.en_value) AS TEXT) FROM transfer_lines l"
                " JOIN securities s ON s.l_id = l.l_security WHERE l.l_transfer = ? GROUP BY s.vc_jsbz"));
            Database::exec(q, {m_transfer});
            while (q.next()) {
                bool ok = false;
                const qint64 sum = q.value(1).toString().toLongLong(&ok);
                if (!ok || __builtin_add_overflow(all, sum, &all))
                    throw ServiceError(tooLarge);
                out.append({q.value(0).toString(), sum});
            }
        } catch (const DatabaseError &e) {
            if (e.kind() == DatabaseError::Kind::Overflow)
                throw ServiceError(tooLarge);
            throw;
        }
        QSqlQuery u = m_db.prepare(QStringLiteral("UPDATE transfers SET l_lines = ?, en_value = ? WHERE l_id = ?"));
        Database::exec(u, {lines, all, m_transfer});
        return out;
    }

    // Both legs of every line, and the giving portfolio's later movements of the same
    // securities, which belong to the receiving portfolio from the transfer on.
    void legs()
    {
        const QString columns = QStringLiteral(
            "INSERT INTO transfer_legs (l_transfer, l_combi, l_security, l_date, en_quantity, en_cost, en_interest,"
            " en_int_adjust, en_fv_change, c_started) ");
        QSqlQuery out = m_db.prepare(columns + QStringLiteral(
            "SELECT CAST(? AS BIGINT), h.l_combi, h.l_security, h.l_date, -h.en_quantity, -h.en_cost, -h.en_interest,"
            " -h.en_int_adjust, -h.en_fv_change, %1 FROM holdings h"
            " WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0'")
                                                  .arg(ledger::startedFlagSql(QStringLiteral("h.l_combi"),
                                                                              QStringLiteral("h.l_security"),
                                                                              QStringLiteral("h.l_date"))));
        Database::exec(out, {m_transfer, m_giving, m_day});

        // At market value the receiving side carries the position at that value; at cost it
        // takes over the giving side's carrying amounts as they are.
        const QString receiving = QString::number(m_receiving);
        QSqlQuery in = m_db.prepare(columns + QStringLiteral(
            "SELECT l.l_transfer, %1, l.l_security, h.l_date, l.en_quantity, l.en_value, h.en_interest, %2, %3, %4"
            " FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding WHERE l.l_transfer = ?")
                                                 .arg(receiving,
                                                      m_byMarket ? QStringLiteral("0") : QStringLiteral("h.en_int_adjust"),
                                                      m_byMarket ? QStringLiteral("0") : QStringLiteral("h.en_fv_change"),
                                                      ledger::startedFlagSql(receiving, QStringLiteral("l.l_security"),
                                                                             QStringLiteral("h.l_date"))));
        Database::exec(in, {m_transfer});

        // A later ledger row of the giving portfolio differs from the row before it by a
        // movement; it moves out of the giving and into the receiving portfolio on its day.
        QStringList delta, changed;
        for (const char *a : {"en_quantity", "en_cost", "en_interest", "en_int_adjust", "en_fv_change"}) {
            delta << QStringLiteral("b.%1 - p.%1").arg(QLatin1String(a));
            changed << QStringLiteral("p.%1 <> b.%1").arg(QLatin1String(a));
        }
        QSqlQuery later = m_db.prepare(columns + QStringLiteral(
            "SELECT CAST(? AS BIGINT), p.l_combi, p.l_security, p.l_date, %1, '0' FROM holdings h"
            " JOIN positions p ON p.l_combi = h.l_combi AND p.l_security = h.l_security AND p.l_date > h.l_date"
            " JOIN positions b ON b.l_combi = p.l_combi AND b.l_security = p.l_security"
            " AND b.l_date = (SELECT MAX(q.l_date) FROM positions q WHERE q.l_combi = p.l_combi"
            " AND q.l_security = p.l_security AND q.l_date < p.l_date)"
            " WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0' AND (%2)")
                                                    .arg(delta.join(QStringLiteral(", ")),
                                                         changed.join(QStringLiteral(" OR "))));
        Database::exec(later, {m_transfer, m_giving, m_day});
        m_laterMovements = later.numRowsAffected() > 0;
        QSqlQuery follow = m_db.prepare(columns + QStringLiteral(
            "SELECT g.l_transfer, %1, g.l_security, g.l_date, -g.en_quantity, -g.en_cost, -g.en_interest,"
            " -g.en_int_adjust, -g.en_fv_change, %2 FROM transfer_legs g"
            " WHERE g.l_transfer = ? AND g.l_combi = ? AND g.l_date > ?")
                                                     .arg(receiving, ledger::startedFlagSql(receiving,
                                                                                            QStringLiteral("g.l_security"),
                                                                                            QStringLiteral("g.l_date"))));
        Database::exec(follow, {m_transfer, m_giving, m_day});
    }

    void finishLines(qint64 expected)
    {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "UPDATE holdings SET c_finish = '1', l_transfer = ? WHERE l_combi = ? AND l_date = ? AND c_finish = '0'"));
        Database::exec(q, {m_transfer, m_giving, m_day});
        if (q.numRowsAffected() != expected)
            throw ServiceError(QStringLiteral("组合持仓在调出过程中被其他操作修改，请重新操作"));
    }

    qint64 transferId() const { return m_transfer; }
    // Whether legs() found later movements: without them each position has one leg.
    bool laterMovements() const { return m_laterMovements; }

private:
    // Quantity × closing price, both in ten-thousandths, rounded half away from zero to
    // ten-thousandths, exactly: on SQLite split so that no product of the parts overflows
    // unless the value itself does (SQLite then gives a floating value, which the checks
    // refuse).
    QString marketValueSql() const
    {
        if (m_db.dialect() == Dialect::Postgres)
            return QStringLiteral("round(h.en_quantity::numeric * pr.en_close / 10000)::bigint");
        return QStringLiteral(
            "((h.en_quantity / 10000) * pr.en_close + (h.en_quantity % 10000) * (pr.en_close / 10000)"
            " + ((h.en_quantity % 10000) * (pr.en_close % 10000)"
            " + CASE WHEN (h.en_quantity % 10000) * (pr.en_close % 10000) < 0 THEN -5000 ELSE 5000 END) / 10000)");
    }

    const Database &m_db;
    qint64 m_giving, m_receiving, m_day;
    bool m_byMarket;
    qint64 m_transfer = 0;
    bool m_laterMovements = true;
};

} // namespace

ServiceAnswer TransferMethod::transferHoldings(const QString &param)
{
    const ParamText p(param);
    const int fromId = p.accountSetId("FundID_ZC");
    const QString code = p.portfolioCode("CombiID");
    const int toId = p.accountSetId("FundID_ZR");
    const qint64 mode = p.integer("a_l_jgtype");
    const qint64 day = p.dayNumber("ywrq");

    if (mode != 1 && mode != 2)
        throw ServiceError(QStringLiteral("价格模式 %1 无效：只能按市值（1）或按成本（2）调出").arg(mode));
    if (fromId == toId)
        throw ServiceError(QStringLiteral("划入账套不能与划出账套相同"));
    const AccountSet from = m_session.usableAccountSet(fromId, QStringLiteral("划出账套"));
    const AccountSet to = m_session.usableAccountSet(toId, QStringLiteral("划入账套"));
    const bool byMarket = mode == 1;

    WriteTransaction tx(m_db);
    const Portfolio combi = m_session.requirePortfolio(from, code);
    // The receiving account set's own portfolio of the same code.
    QSqlQuery mk = m_db.prepare(QStringLiteral(
        "INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (?, ?, ?) ON CONFLICT (l_fund, vc_code) DO NOTHING"));
    Database::exec(mk, {to.id, combi.code, combi.name});
    const Portfolio target = m_session.requirePortfolio(to, combi.code);
    m_session.lockPortfolios(combi.id, target.id);
    requireOpenForPostings(m_db, {from.id, to.id}, day, QStringLiteral("调出 %1 的持仓").arg(dayText(day)));

    Booking b(m_db, combi.id, target.id, day, byMarket);
    if (byMarket)
        b.checkPrices();
    const qint64 lines = b.journal(m_session.userId(), m_db.serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), from.id, to.id);
    if (lines == 0) {
        if (b.finishedLines() > 0)
            throw ServiceError(QStringLiteral("组合“%1”%2 的持仓已调出，不能重复调出").arg(combi.code, dayText(day)));
        throw ServiceError(QStringLiteral("组合“%1”%2 没有可调出的持仓，请先生成组合持仓").arg(combi.code, dayText(day)));
    }
    const QList<QPair<QString, qint64>> totals = b.totals(lines);
    try {
        b.legs();
    } catch (const DatabaseError &e) {
        if (e.kind() == DatabaseError::Kind::Overflow) // a later movement beyond the range
            throw ServiceError(ledger::outOfRangeMessage());
        throw;
    }
    ledger::bookLegs(m_db, b.transferId(), !b.laterMovements());
    b.checkPositionsStillHeld();
    b.finishLines(lines);
    journal::appendEvent(m_db, {b.transferId(), QStringLiteral("CombiCC_ZC"), {}, journal::kMade, m_session.userId(), {}});
    tx.commit();

    return {{}, QStringLiteral("已调出 %1 条持仓到 %2（%3，金额合计 %4）")
                    .arg(lines)
                    .arg(to.name, byMarket ? QStringLiteral("按市值") : QStringLiteral("按成本"),
                         currencyTotalsText(totals))};
}

} // namespace fundhost
