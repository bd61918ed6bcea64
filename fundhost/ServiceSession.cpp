/*
 * Ties a database connection to one user and answers the questions that depend on that user. The
 * constructor reads the user's row once, and the id kept from it decides in usableAccountSet which
 * sets are allowed. requirePortfolio makes no such check itself, so its set should come from
 * usableAccountSet.
 */
#include "fundhost/ServiceSession.h"

namespace fundhost {

ServiceSession::ServiceSession(Database &db, const QString &userCode) : m_db(db)
{
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT l_id, vc_code, vc_name FROM users WHERE vc_code = ?"));
    Database::exec(q, {userCode});
    if (!q.next())
        throw ServiceError(QStringLiteral("用户“%1”不存在").arg(userCode));
    m_userId = q.value(0).toLongLong();
    m_userCode = q.value(1).toString();
    m_userName = q.value(2).toString();
}

AccountSet ServiceSession::usableAccountSet(int id, const QString &role) const
{
    // The count is a subquery so that a set without a grant still returns a row, with 0 in column
    // 3; that keeps "does not exist" apart from "may not use".
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT a.l_id, a.vc_code, a.vc_name, (SELECT COUNT(*) FROM user_account_sets u"
        " WHERE u.l_user = ? AND u.l_fund = a.l_id) FROM account_sets a WHERE a.l_id = ?"));
    Database::exec(q, {m_userId, id});
    if (!q.next())
        throw ServiceError(QStringLiteral("%1 %2 不存在").arg(role).arg(id));
    AccountSet s{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    if (q.value(3).toInt() == 0)
        throw ServiceError(QStringLiteral("用户“%1”无权使用%2 %3").arg(m_userName, role).arg(s.id));
    return s;
}

Portfolio ServiceSession::requirePortfolio(const AccountSet &set, const QString &code) const
{
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT l_id, vc_code, vc_name FROM portfolios"
                                              " WHERE l_fund = ? AND vc_code = ?"));
    Database::exec(q, {set.id, code});
    if (!q.next())
        throw ServiceError(QStringLiteral("账套 %1_%2 中没有投资组合“%3”").arg(set.id).arg(set.name, code));
    Portfolio p{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    // Ends the still active SELECT before the caller goes on to write or lock on the same
    // connection.
    q.finish();
    return p;
}

void ServiceSession::lockPortfolios(qint64 a, qint64 b) const
{
    // Always in the order of their ids, so that two writers never wait for each other in a
    // circle (two transfers in opposite directions between the same portfolios).
    m_db.lockRows(QStringLiteral("SELECT l_id FROM portfolios WHERE l_id IN (?, ?) ORDER BY l_id FOR UPDATE"),
                  {qMin(a, b), qMax(a, b)});
}

} // namespace fundhost
