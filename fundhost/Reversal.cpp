// "CombiZC_Undo" (撤销调出): a transfer not yet verified is taken back out of the books while
// nothing depends on it. Both legs leave the ledger exactly (ledger::unbookLegs), the giving
// day's holdings read 未调整 again, and the journal entry stays, marked reversed, with its
// lines kept apart from the holdings; all of it in one transaction.

#include "fundhost/FundServices.h"
#include "fundhost/Ledger.h"
#include "fundhost/OperatorText.h"

namespace fundhost {

// All refusals that need only reading come first, then the changes in an order that matters: the
// ledger is unbooked while the legs still exist, and the lines are copied before they are deleted.
// Two row counts are checked along the way, and a throw at either point skips tx.commit().
FundServices::Answer FundServices::undoTransfer(const QString &param)
{
    WriteTransaction tx(*m_db);
    const JournalEntry e = journalEntry(param, true);
    if (e.state == u'1')
        throw ServiceError(QStringLiteral("调出 %1 已由%2复核，不能撤销；请先取消复核").arg(e.id).arg(e.verifierName));
    if (e.state == u'2')
        throw ServiceError(QStringLiteral("调出 %1 已撤销").arg(e.id));

    QSqlQuery legs = m_db->prepare(QStringLiteral("SELECT COUNT(*) FROM transfer_legs WHERE l_transfer = ?"));
    Database::exec(legs, {e.id});
    legs.next();
    // Without legs, unbookLegs would have nothing to subtract, yet the holdings would still be
    // reopened, leaving them at odds with the ledger.
    if (legs.value(0).toLongLong() == 0)
        throw ServiceError(QStringLiteral("调出 %1 是旧版本记账的调出，没有记账分录，不能撤销").arg(e.id));
    legs.finish();

    // Something booked later on the receiving side's transferred securities depends on them.
    QSqlQuery later = m_db->prepare(QStringLiteral(
        "SELECT s.vc_code, s.vc_name, MIN(n.l_transfer) FROM transfer_legs g"
        " JOIN transfer_legs n ON n.l_combi = g.l_combi AND n.l_security = g.l_security AND n.l_transfer > g.l_transfer"
        " JOIN securities s ON s.l_id = g.l_security WHERE g.l_transfer = ? AND g.l_combi = ?"
        " GROUP BY s.vc_code, s.vc_name ORDER BY s.vc_code"));
    // "Later" means a higher journal entry number, not a later day: a leg booked afterwards for an
    // earlier day blocks the reversal too. Grouping yields one row per security, with the first
    // entry that blocks it.
    Database::exec(later, {e.id, e.receiving});
    QStringList blocking;
    int count = 0;
    // Reads to the end although only five securities are named, because the message gives the full
    // count: with seven found, five are listed, followed by the total 7, not the remaining 2.
    while (later.next())
        if (++count <= 5)
            blocking << QStringLiteral("%1 %2（调出 %3）")
                            .arg(later.value(0).toString(), later.value(1).toString())
                            .arg(later.value(2).toLongLong());
    if (count > 0) {
        QString names = blocking.join(QStringLiteral("、"));
        if (count > blocking.size())
            names += QStringLiteral(" 等 %1 只证券").arg(count);
        throw ServiceError(QStringLiteral("划入账套 %1_%2 的组合“%3”此后已有以下证券的业务：%4；调出 %5 不能撤销")
                               .arg(e.to.id)
                               .arg(e.to.name, e.combiCode, names)
                               .arg(e.id));
    }

    ledger::unbookLegs(*m_db, e.id);
    // Copies the amounts out of holdings as well, since those rows are about to be released from
    // this entry and the join through transfer_lines is deleted next.
    QSqlQuery keep = m_db->prepare(QStringLiteral(
        "INSERT INTO reversed_lines (l_transfer, l_holding, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change, en_value) SELECT l.l_transfer, l.l_holding, l.l_security, h.en_quantity, h.en_cost, h.en_interest,"
        " h.en_int_adjust, h.en_fv_change, l.en_value FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding"
        " WHERE l.l_transfer = ?"));
    Database::exec(keep, {e.id});
    const int lines = keep.numRowsAffected();
    for (const char *sql : {"DELETE FROM transfer_lines WHERE l_transfer = ?", "DELETE FROM transfer_legs WHERE l_transfer = ?"}) {
        QSqlQuery q = m_db->prepare(QString::fromLatin1(sql));
        Database::exec(q, {e.id});
    }
    QSqlQuery reopen = m_db->prepare(QStringLiteral("UPDATE holdings SET c_finish = '0', l_transfer = NULL WHERE l_transfer = ?"));
    Database::exec(reopen, {e.id});
    // The holdings still pointing at this entry must be as many as the lines just copied. With 12
    // lines and 11 holdings reopened, one was changed elsewhere, and the reversal is abandoned.
    if (reopen.numRowsAffected() != lines)
        throw ServiceError(QStringLiteral("调出 %1 的持仓已被其他操作修改，未撤销").arg(e.id));
    QSqlQuery mark = m_db->prepare(QStringLiteral(
        "UPDATE transfers SET c_state = '2', l_undoer = ?, d_undo = ? WHERE l_id = ? AND c_state = '0'"));
    Database::exec(mark, {m_userId, journalTime(), e.id});
    // The update matches only while the state is still '0', so an entry verified or reversed in
    // the meantime affects no row and is refused here.
    if (mark.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    tx.commit();
    return {{}, QStringLiteral("已撤销调出 %1：组合“%2”%3 的 %4 条持仓回到账套 %5_%6，恢复为未调整")
                    .arg(e.id)
                    .arg(e.combiCode, dayText(e.day))
                    .arg(lines)
                    .arg(e.from.id)
                    .arg(e.from.name)};
}

} // namespace fundhost
