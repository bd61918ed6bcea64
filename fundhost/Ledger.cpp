#include "fundhost/Ledger.h"

namespace fundhost::ledger {

namespace {

const QString kAmounts[] = {QStringLiteral("en_quantity"), QStringLiteral("en_cost"), QStringLiteral("en_interest"),
                            QStringLiteral("en_int_adjust"), QStringLiteral("en_fv_change")};

// a + b, or NULL when the sum leaves the 64-bit range: SQLite would quietly give a floating
// value, and NULL makes the NOT NULL columns refuse the row. The server fails on its own.
QString checkedSum(const Database &db, const QString &a, const QString &b)
{
    if (db.dialect() == Dialect::Postgres)
        return QStringLiteral("%1 + %2").arg(a, b);
    return QStringLiteral("CASE WHEN typeof(%1 + %2) = 'integer' THEN %1 + %2 END").arg(a, b);
}

bool outOfRange(const Database &db, const DatabaseError &e)
{
    if (e.kind() == DatabaseError::Kind::Overflow)
        return true;
    // SQLITE_CONSTRAINT (or its NOT NULL variant): only the sums above can be NULL here.
    return db.dialect() == Dialect::Sqlite && (e.code() == QLatin1String("19") || e.code() == QLatin1String("1299"));
}

// Adds (sign 1) or subtracts (-1) the entry's legs to the rows that exist: each row of a
// portfolio's security takes the sum of the legs dated on or before it.
void applyLegs(const Database &db, qint64 transferId, int sign)
{
    QStringList set, sums;
    for (const QString &a : kAmounts) {
        set << QStringLiteral("%1 = %2").arg(a, checkedSum(db, QStringLiteral("positions.") + a,
                                                          (sign > 0 ? QStringLiteral("d.") : QStringLiteral("-d.")) + a));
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
    QSqlQuery several = db.prepare(QStringLiteral(
        "SELECT 1 FROM transfer_legs WHERE l_transfer = ? GROUP BY l_combi, l_security HAVING COUNT(*) > 1 LIMIT 1"));
    Database::exec(several, {transferId});
    const bool oneLegEach = !several.next();
    several.finish();
    bookLegs(db, transferId, oneLegEach);
}

void bookLegs(const Database &db, qint64 transferId, bool oneLegEach)
{
    // The rows that exist first; then each started row, written once: the row before it (as
    // it stands now, so with the legs up to its day) plus the legs after that row's day up
    // to its own. One statement reads the ledger as it was before it, so a started row
    // never builds on another one started by the same statement. With one leg per
    // portfolio and security (a transfer without later movements) that sum is the leg.
    QStringList started;
    for (const QString &a : kAmounts)
        started << checkedSum(db, QStringLiteral("COALESCE(p.%1, 0)").arg(a),
                              (oneLegEach ? QStringLiteral("g.%1") : QStringLiteral("SUM(x.%1)")).arg(a));
    // The server reaches the row before in one step back along the key.
    const QString previous = db.dialect() == Dialect::Postgres
        ? QStringLiteral(" LEFT JOIN LATERAL (SELECT q.* FROM positions q WHERE q.l_combi = g.l_combi"
                         " AND q.l_security = g.l_security AND q.l_date < g.l_date ORDER BY q.l_date DESC LIMIT 1) p ON true")
        : QStringLiteral(" LEFT JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security"
                         " AND p.l_date = (SELECT MAX(q.l_date) FROM positions q WHERE q.l_combi = g.l_combi"
                         " AND q.l_security = g.l_security AND q.l_date < g.l_date)");
    const QString sum = oneLegEach ? QString()
                                   : QStringLiteral(
                                         " JOIN transfer_legs x ON x.l_transfer = g.l_transfer AND x.l_combi = g.l_combi"
                                         " AND x.l_security = g.l_security AND x.l_date <= g.l_date"
                                         " AND x.l_date > COALESCE(p.l_date, 0)");
    const QString groups = oneLegEach ? QString()
                                      : QStringLiteral(" GROUP BY g.l_combi, g.l_security, g.l_date, p.l_date, p.en_quantity,"
                                                       " p.en_cost, p.en_interest, p.en_int_adjust, p.en_fv_change");
    QSqlQuery start = db.prepare(QStringLiteral(
        "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change) SELECT g.l_combi, g.l_security, g.l_date, %1 FROM transfer_legs g%2%3"
        " WHERE g.l_transfer = ? AND g.c_started = '1'%4")
                                     .arg(started.join(QStringLiteral(", ")), previous, sum, groups));
    try {
        applyLegs(db, transferId, 1);
        Database::exec(start, {transferId});
    } catch (const DatabaseError &e) {
        if (outOfRange(db, e))
            throw ServiceError(outOfRangeMessage());
        throw;
    }
}

void unbookLegs(const Database &db, qint64 transferId)
{
    // First the rows the entry started that would repeat the row before them once its legs
    // are out (or be zero, with none before them): the row less the entry's leg on its day
    // is the row before as it stands. Those go without being updated; a started row that
    // differs carries a later booking and stays. Driven by the entry's started legs, each
    // reaching its row through the key.
    QStringList less, same;
    for (const QString &a : kAmounts) {
        less << QStringLiteral("positions.%1 - g.%1").arg(a);
        same << QStringLiteral("positions.%1 = g.%1").arg(a);
    }
    QSqlQuery drop = db.prepare(QStringLiteral(
        "DELETE FROM positions WHERE (l_combi, l_security, l_date) IN (SELECT g.l_combi, g.l_security, g.l_date"
        " FROM transfer_legs g WHERE g.l_transfer = ? AND g.c_started = '1')"
        " AND EXISTS (SELECT 1 FROM transfer_legs g WHERE g.l_transfer = ? AND g.l_combi = positions.l_combi"
        " AND g.l_security = positions.l_security AND g.l_date = positions.l_date AND CASE"
        " WHEN EXISTS (SELECT 1 FROM positions b WHERE b.l_combi = positions.l_combi"
        " AND b.l_security = positions.l_security AND b.l_date < positions.l_date)"
        " THEN (%1) = (SELECT b.en_quantity, b.en_cost, b.en_interest, b.en_int_adjust, b.en_fv_change"
        " FROM positions b WHERE b.l_combi = positions.l_combi AND b.l_security = positions.l_security"
        " AND b.l_date < positions.l_date ORDER BY b.l_date DESC LIMIT 1)"
        " ELSE %2 END)")
                                    .arg(less.join(QStringLiteral(", ")), same.join(QStringLiteral(" AND "))));
    Database::exec(drop, {transferId, transferId});
    try {
        applyLegs(db, transferId, -1);
    } catch (const DatabaseError &e) {
        if (outOfRange(db, e))
            throw ServiceError(outOfRangeMessage());
        throw;
    }
}

} // namespace fundhost::ledger
