// Closing a period (结账): "Account_Close" closes an account set's books up to and including a
// day, "Account_Reopen" takes the closing back to an earlier day or entirely. Both need the
// closing right, a right of its own per account set (user_account_sets.c_close), and each is
// an event of the set in the journal's history. While a day is closed every posting dated on
// or before it is refused (PostingPeriods.h); a close waits for the postings that hold its
// set's row and then sees them, so that it never reports a period closed that a posting
// went into.

#include "fundhost/ClosingMethods.h"

#include "fundhost/JournalEntries.h"
#include "fundhost/JournalEvents.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"
#include "fundhost/PostingPeriods.h"

namespace fundhost {

namespace {

// In the history, the closed-up-to day before and after, or this for none.
const QString kNotClosed = QStringLiteral("未结账");

QString setText(qint64 id, const QString &name)
{
    return QStringLiteral("账套 %1_%2").arg(id).arg(name);
}

// The set's row for update (PostgreSQL): postings of the set hold it in share mode, so this
// waits for them to end and keeps new ones out until the change commits.
void lockClosing(const Database &db, qint64 set)
{
    db.lockRows(QStringLiteral("SELECT l_id FROM account_sets WHERE l_id = ? FOR UPDATE"), {set});
}

} // namespace

AccountSet ClosingMethods::closableAccountSet(int id) const
{
    const AccountSet set = m_session.usableAccountSet(id, QStringLiteral("账套"));
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT c_close FROM user_account_sets WHERE l_user = ? AND l_fund = ?"));
    Database::exec(q, {m_session.userId(), set.id});
    if (!q.next() || q.value(0).toString() != u"1")
        throw ServiceError(QStringLiteral("用户“%1”没有%2 的结账权限").arg(m_session.userName(), setText(set.id, set.name)));
    return set;
}

// --- "Account_Close" ---------------------------------------------------------------------

ServiceAnswer ClosingMethods::closeBooks(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const qint64 day = p.dayNumber("CloseDate");
    const QString reason = JournalEntries::reasonOf(param);
    const AccountSet set = closableAccountSet(fundId);
    const QString name = setText(set.id, set.name);

    WriteTransaction tx(m_db);
    lockClosing(m_db, set.id);
    const std::optional<qint64> closed = closedThrough(m_db, set.id);
    if (closed && day == *closed)
        throw ServiceError(QStringLiteral("%1 已结账至 %2").arg(name, dayText(day)));
    if (closed && day < *closed)
        throw ServiceError(QStringLiteral("%1 已结账至 %2，不能结账至更早的 %3；要回到更早的日期请反结账")
                               .arg(name, dayText(*closed), dayText(day)));

    // Every transfer of the period, in or out of the set, has been checked by a second
    // person (or reversed): after closing nobody could check or reverse it any more.
    QSqlQuery open = m_db.prepare(QStringLiteral(
        "SELECT t.l_id, c.vc_code, t.l_date FROM transfers t JOIN portfolios c ON c.l_id = t.l_combi_from"
        " WHERE (t.l_fund_from = ? OR t.l_fund_to = ?) AND t.l_date <= ? AND t.c_state = '0' ORDER BY t.l_id"));
    Database::exec(open, {set.id, set.id, day});
    QStringList unverified;
    qint64 count = 0;
    while (open.next())
        if (++count <= 10)
            unverified << QStringLiteral("调出 %1（组合“%2”，%3）")
                              .arg(open.value(0).toLongLong())
                              .arg(open.value(1).toString(), dayText(open.value(2).toLongLong()));
    if (count > 0) {
        QString names = unverified.join(QStringLiteral("、"));
        if (count > unverified.size())
            names += QStringLiteral(" 等 %1 笔").arg(count);
        throw ServiceError(QStringLiteral("%1 在 %2 及以前有未复核的调出，不能结账：%3；须先复核或撤销")
                               .arg(name, dayText(day), names));
    }

    QSqlQuery u = m_db.prepare(QStringLiteral("UPDATE account_sets SET l_closed_through = ? WHERE l_id = ?"));
    Database::exec(u, {day, set.id});
    journal::appendEvent(m_db, {0, QStringLiteral("Account_Close"), closed ? dayText(*closed) : kNotClosed, dayText(day),
                                 m_session.userId(), reason, set.id});
    tx.commit();
    return {{}, QStringLiteral("%1 已结账至 %2").arg(name, dayText(day))};
}

// --- "Account_Reopen" --------------------------------------------------------------------

ServiceAnswer ClosingMethods::reopenBooks(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    // The day the books stay closed up to; none (or 0) reopens them entirely.
    const std::optional<QString> given = p.text("CloseDate");
    const qint64 day = given && given->trimmed() != u"0" ? p.dayNumber("CloseDate") : 0;
    const QString reason = JournalEntries::reasonOf(param);
    const AccountSet set = closableAccountSet(fundId);
    const QString name = setText(set.id, set.name);

    WriteTransaction tx(m_db);
    lockClosing(m_db, set.id);
    const std::optional<qint64> closed = closedThrough(m_db, set.id);
    if (!closed)
        throw ServiceError(QStringLiteral("%1 未结账，无需反结账").arg(name));
    if (day != 0 && day >= *closed)
        throw ServiceError(QStringLiteral("%1 已结账至 %2：反结账须回到其前的日期（%3 不在其前）")
                               .arg(name, dayText(*closed), dayText(day)));

    QSqlQuery u = m_db.prepare(QStringLiteral("UPDATE account_sets SET l_closed_through = ? WHERE l_id = ?"));
    Database::exec(u, {day != 0 ? QVariant(day) : QVariant(QMetaType::fromType<qlonglong>()), set.id});
    journal::appendEvent(m_db, {0, QStringLiteral("Account_Reopen"), dayText(*closed), day != 0 ? dayText(day) : kNotClosed,
                                 m_session.userId(), reason, set.id});
    tx.commit();
    if (day == 0)
        return {{}, QStringLiteral("%1 已反结账：不再有已结账的期间（原结账至 %2）").arg(name, dayText(*closed))};
    return {{}, QStringLiteral("%1 已反结账：结账日期由 %2 改为 %3").arg(name, dayText(*closed), dayText(day))};
}

} // namespace fundhost
