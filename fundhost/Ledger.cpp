#include "fundhost/Ledger.h"

namespace fundhost::ledger {

namespace {

const QString kAmounts[] = {QStringLiteral("en_quantity"), QStringLiteral("en_cost"), QStringLiteral("en_interest"),
                            QStringLiteral("en_int_adjust"), QStringLiteral("en_fv_change")};

// Adds (sign 1) or subtracts (-1) the entry's legs: each row of a portfolio's security takes
// the sum of the legs dated on or before it.
void applyLegs(const Database &db, qint64 transferId, int sign)
{
    QStringList set, sums;
    for (const QString &a : kAmounts) {
        set << QStringLiteral("%1 = positions.%1 %2 d.%1").arg(a, sign > 0 ? QStringLiteral("+") : QStringLiteral("-"));
        sums << QStringLiteral("SUM(g.%1) AS %1").arg(a);
    }
    QSqlQuery q = db.prepare(QStringLiteral(
        "UPDATE positions SET %1 FROM (SELECT g.l_combi, g.l_security, p.l_date, %2 FROM transfer_legs g"
        " JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security AND p.l_date >= g.l_date"
        " WHERE g.l_transfer = ? GROUP BY g.l_combi, g.l_security, p.l_date) d"
        " WHERE positions.l_combi = d.l_combi AND positions.l_security = d.l_security AND positions.l_date = d.l_date")
                             .arg(set.join(QStringLiteral(", ")), sums.join(QStringLiteral(", "))));
    Database::exec(q, {transferId});
}

} // namespace

QString outOfRangeMessage()
{
    return QStringLiteral("记账后的持仓金额超出范围，未作任何修改");
}

QString startedFlagSql(const QString &combi, const QString &security, const QString &day)
{
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM positions x WHERE x.l_combi = %1 AND x.l_security = %2"
                          " AND x.l_date = %3) THEN '0' ELSE '1' END")
        .arg(combi, security, day);
}

void bookLegs(const Database &db, qint64 transferId)
{
    QStringList copied;
    for (const QString &a : kAmounts)
        copied << QStringLiteral("COALESCE(p.%1, 0)").arg(a);
    // One statement reads the ledger as it was before it, so every started row copies the
    // row before it as it stood before this entry.
    QSqlQuery start = db.prepare(QStringLiteral(
        "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change) SELECT g.l_combi, g.l_security, g.l_date, %1 FROM transfer_legs g"
        " LEFT JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security"
        " AND p.l_date = (SELECT MAX(q.l_date) FROM positions q WHERE q.l_combi = g.l_combi"
        " AND q.l_security = g.l_security AND q.l_date < g.l_date)"
        " WHERE g.l_transfer = ? AND g.c_started = '1'")
                                     .arg(copied.join(QStringLiteral(", "))));
    Database::exec(start, {transferId});

    try {
        applyLegs(db, transferId, 1);
    } catch (const DatabaseError &e) {
        if (e.kind() == DatabaseError::Kind::Overflow) // the server refuses the sum
            throw ServiceError(outOfRangeMessage());
        throw;
    }
    if (db.dialect() == Dialect::Sqlite) {
        // SQLite turns an integer sum that overflows into a floating value instead of failing.
        QStringList notInteger;
        for (const QString &a : kAmounts)
            notInteger << QStringLiteral("typeof(p.%1) <> 'integer'").arg(a);
        QSqlQuery check = db.prepare(QStringLiteral(
            "SELECT 1 FROM transfer_legs g JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security"
            " AND p.l_date >= g.l_date WHERE g.l_transfer = ? AND (%1) LIMIT 1")
                                         .arg(notInteger.join(QStringLiteral(" OR "))));
        Database::exec(check, {transferId});
        if (check.next())
            throw ServiceError(outOfRangeMessage());
    }
}

void unbookLegs(const Database &db, qint64 transferId)
{
    applyLegs(db, transferId, -1);
    // A started row that now repeats the row before it (or is zero with none before it) adds
    // nothing to any day's position; one that differs carries a later booking and stays.
    QStringList cols, zero;
    for (const QString &a : kAmounts) {
        cols << QStringLiteral("positions.%1").arg(a);
        zero << QStringLiteral("positions.%1 = 0").arg(a);
    }
    QSqlQuery drop = db.prepare(QStringLiteral(
        "DELETE FROM positions WHERE EXISTS (SELECT 1 FROM transfer_legs g WHERE g.l_transfer = ? AND g.c_started = '1'"
        " AND g.l_combi = positions.l_combi AND g.l_security = positions.l_security AND g.l_date = positions.l_date)"
        " AND CASE WHEN EXISTS (SELECT 1 FROM positions b WHERE b.l_combi = positions.l_combi"
        " AND b.l_security = positions.l_security AND b.l_date < positions.l_date)"
        " THEN (%1) = (SELECT b.en_quantity, b.en_cost, b.en_interest, b.en_int_adjust, b.en_fv_change"
        " FROM positions b WHERE b.l_combi = positions.l_combi AND b.l_security = positions.l_security"
        " AND b.l_date < positions.l_date ORDER BY b.l_date DESC LIMIT 1)"
        " ELSE %2 END")
                                    .arg(cols.join(QStringLiteral(", ")), zero.join(QStringLiteral(" AND "))));
    Database::exec(drop, {transferId});
}

} // namespace fundhost::ledger
