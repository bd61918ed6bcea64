// "CombiZC_Reverse" (红字冲销): a verified entry, or one in a closed period, is taken back by
// a red entry booked on an open day E: the same lines with the opposite amounts, and legs
// that take the original's effect out of the ledger from E on (README, "The red entry").
//
// The original's legs on a portfolio and security add up, on every day d, to what it changed
// there by d. The red entry's legs are their negation from E on: on E the sum of the
// original's legs dated up to E, and on each later day the negation of the original's leg of
// that day (its later movements). So from E on every position is what it would be without
// the original, and the days before E stay as they were booked. The original stays listed,
// marked 已冲销 (transfers.l_reversed_by); the red entry is an entry of its own
// (transfers.l_reverses) that a second person verifies, and that is undone, while
// unverified, like any transfer.

#include "fundhost/RedEntryMethod.h"

#include "fundhost/JournalEvents.h"
#include "fundhost/Ledger.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"
#include "fundhost/PostingPeriods.h"

namespace fundhost {

namespace {

const QString kLegColumns = QStringLiteral(
    "INSERT INTO transfer_legs (l_transfer, l_combi, l_security, l_date, en_quantity, en_cost, en_interest,"
    " en_int_adjust, en_fv_change, c_started) ");

// The red entry's legs, from the original's (see above); the started flags read the ledger
// before it is booked.
void mirrorLegs(const Database &db, qint64 red, qint64 original, qint64 day)
{
    const QString dayNumber = QString::number(day);
    QSqlQuery onDay = db.prepare(kLegColumns + QStringLiteral(
        "SELECT CAST(? AS BIGINT), g.l_combi, g.l_security, %1, -SUM(g.en_quantity), -SUM(g.en_cost),"
        " -SUM(g.en_interest), -SUM(g.en_int_adjust), -SUM(g.en_fv_change), %2 FROM transfer_legs g"
        " WHERE g.l_transfer = ? AND g.l_date <= %1 GROUP BY g.l_combi, g.l_security"
        " HAVING SUM(g.en_quantity) <> 0 OR SUM(g.en_cost) <> 0 OR SUM(g.en_interest) <> 0"
        " OR SUM(g.en_int_adjust) <> 0 OR SUM(g.en_fv_change) <> 0")
                                                  .arg(dayNumber, ledger::startedFlagSql(QStringLiteral("g.l_combi"),
                                                                                         QStringLiteral("g.l_security"),
                                                                                         dayNumber)));
    Database::exec(onDay, {red, original});
    QSqlQuery later = db.prepare(kLegColumns + QStringLiteral(
        "SELECT CAST(? AS BIGINT), g.l_combi, g.l_security, g.l_date, -g.en_quantity, -g.en_cost, -g.en_interest,"
        " -g.en_int_adjust, -g.en_fv_change, %2 FROM transfer_legs g WHERE g.l_transfer = ? AND g.l_date > %1")
                                                  .arg(dayNumber, ledger::startedFlagSql(QStringLiteral("g.l_combi"),
                                                                                         QStringLiteral("g.l_security"),
                                                                                         QStringLiteral("g.l_date"))));
    Database::exec(later, {red, original});
}

// Where the red entry would take a position below zero, from its day on: the first such
// portfolio ("账套 2_… 的组合“ZH109”": the receiving one, or for a red entry of a red entry
// the giving one), and "code name" of its securities, the first ten and how many.
struct NotHeld {
    QString portfolio;
    QStringList securities;
    qint64 count = 0;
};

NotHeld notHeld(const Database &db, qint64 red)
{
    QSqlQuery q = db.prepare(QStringLiteral(
        "SELECT DISTINCT a.l_id, a.vc_name, c.vc_code, s.vc_code, s.vc_name FROM transfer_legs g"
        " JOIN positions p ON p.l_combi = g.l_combi AND p.l_security = g.l_security AND p.l_date >= g.l_date"
        " JOIN securities s ON s.l_id = g.l_security JOIN portfolios c ON c.l_id = g.l_combi"
        " JOIN account_sets a ON a.l_id = c.l_fund"
        " WHERE g.l_transfer = ? AND g.en_quantity < 0 AND p.en_quantity < 0"
        " ORDER BY a.l_id, c.vc_code, s.vc_code, s.vc_name"));
    Database::exec(q, {red});
    NotHeld found;
    while (q.next()) {
        const QString portfolio = QStringLiteral("账套 %1_%2 的组合“%3”")
                                      .arg(q.value(0).toLongLong())
                                      .arg(q.value(1).toString(), q.value(2).toString());
        if (found.portfolio.isEmpty())
            found.portfolio = portfolio;
        else if (portfolio != found.portfolio)
            break;
        if (++found.count <= 10)
            found.securities << QStringLiteral("%1 %2").arg(q.value(3).toString(), q.value(4).toString());
    }
    return found;
}

} // namespace

ServiceAnswer RedEntryMethod::reverseTransfer(const QString &param)
{
    const ParamText p(param);
    const qint64 day = p.dayNumber("ywrq");
    const QString reason = JournalEntries::reasonOf(param);

    WriteTransaction tx(m_db);
    const JournalEntry e = m_entries.entry(param, true);
    if (e.state == u'2')
        throw ServiceError(QStringLiteral("调出 %1 已撤销，无需冲销").arg(e.id));
    if (e.reversedBy != 0)
        throw ServiceError(QStringLiteral("调出 %1 已由调出 %2 红字冲销").arg(e.id).arg(e.reversedBy));
    if (e.state == u'0') {
        if (e.reverses != 0)
            throw ServiceError(QStringLiteral("调出 %1 是调出 %2 的红字冲销，尚未复核，不能再冲销；要取消它请撤销")
                                   .arg(e.id)
                                   .arg(e.reverses));
        // Nothing is published yet that a reversal would have to keep.
        if (isOpenForPostings(m_db, e.from.id, e.day) && isOpenForPostings(m_db, e.to.id, e.day))
            throw ServiceError(QStringLiteral("调出 %1 尚未复核：未复核的调出请撤销，不必冲销").arg(e.id));
    }
    if (day < e.day)
        throw ServiceError(QStringLiteral("冲销日期 %1 早于调出 %2 的业务日期 %3").arg(dayText(day)).arg(e.id).arg(dayText(e.day)));
    requireOpenForPostings(m_db, {e.from.id, e.to.id}, day, QStringLiteral("在 %1 红字冲销调出 %2").arg(dayText(day)).arg(e.id));
    QSqlQuery legs = m_db.prepare(QStringLiteral("SELECT 1 FROM transfer_legs WHERE l_transfer = ? LIMIT 1"));
    Database::exec(legs, {e.id});
    if (!legs.next())
        throw ServiceError(QStringLiteral("调出 %1 是旧版本记账的调出，没有记账分录，不能冲销").arg(e.id));
    legs.finish();

    // The red entry: the original's account sets, portfolios and price mode, on its own day.
    QSqlQuery j = m_db.prepare(QStringLiteral(
        "INSERT INTO transfers (l_user, d_time, l_fund_from, l_fund_to, l_combi_from, l_combi_to, l_date, l_price_mode,"
        " l_lines, en_value, l_reverses) SELECT ?, ?, l_fund_from, l_fund_to, l_combi_from, l_combi_to, ?, l_price_mode,"
        " l_lines, -en_value, l_id FROM transfers WHERE l_id = ? RETURNING l_id"));
    Database::exec(j, {m_session.userId(), m_entries.now(), day, e.id});
    if (!j.next())
        throw ServiceError(QStringLiteral("数据库未返回新记录的编号"));
    const qint64 red = j.value(0).toLongLong();
    j.finish();

    // Its lines: the original's with the opposite amounts (a live entry's as they were
    // booked from its holdings, a red entry's its own).
    const QString source = e.reverses == 0
        ? QStringLiteral("SELECT l.l_holding, l.l_security, h.en_quantity, h.en_cost, h.en_interest, h.en_int_adjust,"
                         " h.en_fv_change, l.en_value FROM transfer_lines l JOIN holdings h ON h.l_id = l.l_holding"
                         " WHERE l.l_transfer = ?")
        : QStringLiteral("SELECT l_holding, l_security, en_quantity, en_cost, en_interest, en_int_adjust, en_fv_change,"
                         " en_value FROM red_lines WHERE l_transfer = ?");
    QSqlQuery lines = m_db.prepare(QStringLiteral(
        "INSERT INTO red_lines (l_transfer, l_holding, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change, en_value) SELECT CAST(? AS BIGINT), x.l_holding, x.l_security, -x.en_quantity, -x.en_cost,"
        " -x.en_interest, -x.en_int_adjust, -x.en_fv_change, -x.en_value FROM (%1) x")
                                        .arg(source));
    Database::exec(lines, {red, e.id});
    const int lineCount = lines.numRowsAffected();

    try {
        mirrorLegs(m_db, red, e.id, day);
    } catch (const DatabaseError &x) {
        if (x.kind() == DatabaseError::Kind::Overflow)
            throw ServiceError(ledger::outOfRangeMessage());
        throw;
    }
    ledger::bookLegs(m_db, red);
    const NotHeld gone = notHeld(m_db, red);
    if (gone.count > 0) {
        QString names = gone.securities.join(QStringLiteral("、"));
        if (gone.count > gone.securities.size())
            names += QStringLiteral(" 等 %1 只").arg(gone.count);
        throw ServiceError(QStringLiteral("调出 %1 不能在 %2 红字冲销：%3已不再持有冲销需调回的证券：%4")
                               .arg(e.id)
                               .arg(dayText(day), gone.portfolio, names));
    }

    QSqlQuery mark = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET l_reversed_by = ? WHERE l_id = ? AND l_reversed_by IS NULL AND c_state = ?"));
    Database::exec(mark, {red, e.id, QString(e.state)});
    if (mark.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    journal::appendEvent(m_db, {red, QStringLiteral("CombiZC_Reverse"), {}, journal::kMade, m_session.userId(), reason});
    journal::appendEvent(m_db, {e.id, QStringLiteral("CombiZC_Reverse"), QString(e.state), journal::kRedReversed, m_session.userId(), reason});

    QList<QPair<QString, qint64>> totals;
    QSqlQuery t = m_db.prepare(QStringLiteral(
        "SELECT s.vc_jsbz, CAST(SUM(l.en_value) AS TEXT) FROM red_lines l JOIN securities s ON s.l_id = l.l_security"
        " WHERE l.l_transfer = ? GROUP BY s.vc_jsbz"));
    Database::exec(t, {red});
    while (t.next())
        totals.append({t.value(0).toString(), t.value(1).toString().toLongLong()});
    tx.commit();
    return {{}, QStringLiteral("已红字冲销调出 %1：冲销调出 %2 于 %3 冲回 %4 条持仓（金额合计 %5），待另一位用户复核")
                    .arg(e.id)
                    .arg(red)
                    .arg(dayText(day))
                    .arg(lineCount)
                    .arg(currencyTotalsText(totals))};
}

ServiceAnswer RedEntryMethod::undoRedEntry(const JournalEntry &e, const QString &reason, WriteTransaction &tx)
{
    // Its lines stay listed with it; it has no holdings of its own to read 未调整 again.
    QSqlQuery legs = m_db.prepare(QStringLiteral("DELETE FROM transfer_legs WHERE l_transfer = ?"));
    Database::exec(legs, {e.id});
    QSqlQuery mark = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET c_state = '2', l_undoer = ?, d_undo = ? WHERE l_id = ? AND c_state = '0'"));
    Database::exec(mark, {m_session.userId(), m_entries.now(), e.id});
    QSqlQuery back = m_db.prepare(QStringLiteral(
        "UPDATE transfers SET l_reversed_by = NULL WHERE l_id = ? AND l_reversed_by = ?"));
    Database::exec(back, {e.reverses, e.id});
    if (mark.numRowsAffected() != 1 || back.numRowsAffected() != 1)
        throw ServiceError(QStringLiteral("调出 %1 已被其他操作修改，请刷新后重试").arg(e.id));
    QSqlQuery state = m_db.prepare(QStringLiteral("SELECT c_state FROM transfers WHERE l_id = ?"));
    Database::exec(state, {e.reverses});
    const QString original = state.next() ? state.value(0).toString() : journal::kVerified;
    state.finish();
    journal::appendEvent(m_db, {e.id, QStringLiteral("CombiZC_Undo"), journal::kMade, journal::kReversed, m_session.userId(), reason});
    journal::appendEvent(m_db, {e.reverses, QStringLiteral("CombiZC_Undo"), journal::kRedReversed, original, m_session.userId(), reason});
    tx.commit();
    return {{}, QStringLiteral("已撤销红字冲销调出 %1：调出 %2 恢复为未冲销").arg(e.id).arg(e.reverses)};
}

} // namespace fundhost
