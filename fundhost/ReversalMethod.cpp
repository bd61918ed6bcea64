// "CombiZC_Undo" (撤销调出): a transfer not yet verified is taken back out of the books while
// no later entry depends on it. Both legs leave the ledger exactly (ledger::unbookLegs), the
// giving day's holdings read 未调整 again, and the journal entry stays, marked reversed, with
// its lines kept apart from the holdings and the reversal in its history; all of it in one
// transaction. Never in a closed period (a red entry corrects it there), and a red entry not
// yet verified is undone the same way (RedEntryMethod::undoRedEntry).
//
// A later entry depends on this one when it gave from a portfolio this one has legs on and
// read what those legs changed (README, "Reversing a transfer"):
//  - its holdings: this entry's legs on the portfolio dated on or before the later entry's
//    day add up to something in some security (the position it saw was this entry's doing);
//  - its later movements: it moved a security in which this entry has legs dated after the
//    later entry's day (the movements it booked include this entry's).
// Unbooking this entry would leave such an entry with lines, or later movements, that no
// sequence of the remaining transfers gives; the reversal is then refused, naming it.

#include "fundhost/ReversalMethod.h"

#include "fundhost/JournalEvents.h"
#include "fundhost/Ledger.h"
#include "fundhost/OperatorText.h"
#include "fundhost/PostingPeriods.h"
#include "fundhost/RedEntryMethod.h"

#include <QMap>

namespace fundhost {

namespace {

// Per later entry that depends on the given one, the securities through which it does.
QMap<qint64, QStringList> dependentEntries(const Database &db, qint64 id, qint64 giving, qint64 receiving)
{
    QMap<qint64, QStringList> found;
    // Only a later live entry giving from one of the two portfolios can have read them. A red
    // entry takes out of its receiving portfolio (or, taking back a red entry, its giving
    // one): it counts as having read both.
    QSqlQuery any = db.prepare(QStringLiteral(
        "SELECT 1 FROM transfers WHERE l_combi_from IN (?, ?) AND l_id > ? AND c_state <> '2' UNION ALL"
        " SELECT 1 FROM transfers WHERE l_reverses IS NOT NULL AND l_combi_to IN (?, ?) AND l_id > ? AND c_state <> '2'"
        " LIMIT 1"));
    Database::exec(any, {giving, receiving, id, giving, receiving, id});
    if (!any.next())
        return found;
    any.finish();

    auto collect = [&found](QSqlQuery &q) {
        while (q.next()) {
            QStringList &names = found[q.value(0).toLongLong()];
            const QString name = QStringLiteral("%1 %2").arg(q.value(1).toString(), q.value(2).toString());
            if (!names.contains(name))
                names << name;
        }
    };
    // Once for the portfolios later entries gave from, once for those red entries took out of.
    for (const char *read : {"n.l_combi_from", "n.l_combi_to"}) {
        const bool red = QLatin1String(read) == QLatin1String("n.l_combi_to");
        QSqlQuery held = db.prepare(QStringLiteral(
            "SELECT n.l_id, s.vc_code, s.vc_name FROM transfers n"
            " JOIN transfer_legs g ON g.l_transfer = ? AND g.l_combi = %1 AND g.l_date <= n.l_date"
            " JOIN securities s ON s.l_id = g.l_security"
            " WHERE %1 IN (?, ?) AND n.l_id > ? AND n.c_state <> '2'%2"
            " GROUP BY n.l_id, g.l_security, s.vc_code, s.vc_name"
            " HAVING SUM(g.en_quantity) <> 0 OR SUM(g.en_cost) <> 0 OR SUM(g.en_interest) <> 0"
            " OR SUM(g.en_int_adjust) <> 0 OR SUM(g.en_fv_change) <> 0 ORDER BY n.l_id, s.vc_code")
                                        .arg(QLatin1String(read), red ? QStringLiteral(" AND n.l_reverses IS NOT NULL") : QString()));
        Database::exec(held, {id, giving, receiving, id});
        collect(held);
    }
    // Legs exist for live entries only: a reversed one's are gone.
    QSqlQuery moved = db.prepare(QStringLiteral(
        "SELECT n.l_id, s.vc_code, s.vc_name FROM transfer_legs g"
        " JOIN transfer_legs x ON x.l_combi = g.l_combi AND x.l_security = g.l_security AND x.l_transfer > g.l_transfer"
        " JOIN transfers n ON n.l_id = x.l_transfer AND n.l_combi_from = x.l_combi AND n.l_date < g.l_date"
        " JOIN securities s ON s.l_id = g.l_security WHERE g.l_transfer = ?"
        " GROUP BY n.l_id, s.vc_code, s.vc_name ORDER BY n.l_id, s.vc_code"));
    Database::exec(moved, {id});
    collect(moved);
    return found;
}

QString securitiesText(const QStringList &names)
{
    QString text = names.mid(0, 3).join(QStringLiteral("、"));
    if (names.size() > 3)
        text += QStringLiteral(" 等 %1 只证券").arg(names.size());
    return text;
}

} // namespace

ServiceAnswer ReversalMethod::undoTransfer(const QString &param)
{
    const QString reason = JournalEntries::reasonOf(param);
    WriteTransaction tx(m_db);
    const JournalEntry e = m_entries.entry(param, true);
    requireOpenForPostings(m_db, {e.from.id, e.to.id}, e.day,
                           QStringLiteral("撤销调出 %1（%2）；已结账期间的调出可用红字冲销更正").arg(e.id).arg(dayText(e.day)));
    if (e.reversedBy != 0)
        throw ServiceError(QStringLiteral("调出 %1 已由调出 %2 红字冲销，不能撤销").arg(e.id).arg(e.reversedBy));
    if (e.state == u'1')
        throw ServiceError(QStringLiteral("调出 %1 已由%2复核，不能撤销；请先取消复核").arg(e.id).arg(e.verifierName));
    if (e.state == u'2')
        throw ServiceError(QStringLiteral("调出 %1 已撤销").arg(e.id));

    QSqlQuery legs = m_db.prepare(QStringLiteral("SELECT 1 FROM transfer_legs WHERE l_transfer = ? LIMIT 1"));
    Database::exec(legs, {e.id});
    if (!legs.next())
        throw ServiceError(QStringLiteral("调出 %1 是旧版本记账的调出，没有记账分录，不能撤销").arg(e.id));
    legs.finish();

    const QMap<qint64, QStringList> dependents = dependentEntries(m_db, e.id, e.giving, e.receiving);
    if (!dependents.isEmpty()) {
        const qint64 first = dependents.firstKey();
        QSqlQuery n = m_db.prepare(QStringLiteral(
            "SELECT t.l_fund_from, a.vc_name, c.vc_code, t.l_date FROM transfers t JOIN account_sets a"
            " ON a.l_id = t.l_fund_from JOIN portfolios c ON c.l_id = t.l_combi_from WHERE t.l_id = ?"));
        Database::exec(n, {first});
        n.next();
        QString text = QStringLiteral("调出 %1 不能撤销：其后的调出 %2（账套 %3_%4 的组合“%5”，%6）用到了调出 %1 记账后的持仓"
                                      "（%7）；须先撤销调出 %2")
                           .arg(e.id)
                           .arg(first)
                           .arg(n.value(0).toLongLong())
                           .arg(n.value(1).toString(), n.value(2).toString(), dayText(n.value(3).toLongLong()),
                                securitiesText(dependents.first()));
        if (dependents.size() > 1)
            text += QStringLiteral("（另有 %1 笔其后的调出也依赖它）").arg(dependents.size() - 1);
        throw ServiceError(text);
    }

    ledger::unbookLegs(m_db, e.id);
    if (e.reverses != 0)
        return RedEntryMethod(m_session).undoRedEntry(e, reason, tx);
    QSqlQuery keep = m_db.prepare(QStringLiteral(
        "INSERT INTO reversed_lines (l_transfer, l_holding, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change, en_value) SELECT l.l_transfer, l.l_holding, l.l_security, h.en_quantity, h.en_cost, h.en_interest,"
        " h.en_int_adjust, h.en_fv_change, l.en_value FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding"
        " WHERE l.l_transfer = ?"));
    Database::exec(keep, {e.id});
    const int lines = keep.numRowsAffected();
    QSqlQuery reopen = m_db.prepare(QStringLiteral(
        "UPDATE holdings SET c_finish = '0', l_transfer = NULL WHERE l_id IN (SELECT l_holding FROM transfer_lines"
        " WHERE l_transfer = ?) AND l_transfer = ?"));
    Database::exec(reopen, {e.id, e.id});
    if (reopen.numRowsAffected() != lines)
        throw ServiceError(QStringLiteral("调出 %1 的持仓已被其他操作修改，未撤销").arg(e.id));
    for (const char *sql : {"DELETE FROM transfer_lines WHERE l_transfer = ?", "DELETE FROM transfer_legs WHERE l_transfer = ?"}) {
        QSqlQuery q = m_db.prepare(QString::fromLatin1(sql));
        Database::exec(q, {e.id});
    }
    QSqlQuery mark = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET c_state = '2', l_undoer = ?, d_undo = ? WHERE l_id = ? AND c_state = '0'"));
    Database::exec(mark, {m_session.userId(), m_entries.now(), e.id});
    if (mark.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    journal::appendEvent(m_db, {e.id, QStringLiteral("CombiZC_Undo"), journal::kMade, journal::kReversed, m_session.userId(), reason});
    tx.commit();
    return {{}, QStringLiteral("已撤销调出 %1：组合“%2”%3 的 %4 条持仓回到账套 %5_%6，恢复为未调整")
                    .arg(e.id)
                    .arg(e.combiCode, dayText(e.day))
                    .arg(lines)
                    .arg(e.from.id)
                    .arg(e.from.name)};
}

} // namespace fundhost
