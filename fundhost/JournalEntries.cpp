/*
 * Finds a transfer for the logged-in user and reports failures as ServiceError. Reading needs one
 * of the entry's two account sets (requireReadable), while entry() demands both. A caller that
 * wants to change the entry opens its write transaction first and calls entry() with forUpdate, so
 * that the locks last until the commit and the returned state can be relied on for its checks.
 */
#include "fundhost/JournalEntries.h"

#include "fundhost/ParamText.h"

namespace fundhost {

// Decides by the first character alone; NULL and empty text read as '0'.
QChar entryState(const QVariant &v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QChar(u'0') : s.at(0);
}

QString JournalEntries::now() const
{
    return m_db.serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void JournalEntries::requireReadable(qint64 id) const
{
    // Whoever may use one of its account sets may read an entry.
    QSqlQuery seen = m_db.prepare(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM user_account_sets u WHERE u.l_user = ? AND u.l_fund IN (t.l_fund_from, t.l_fund_to))"
        " FROM transfers t WHERE t.l_id = ?"));
    // No row means that there is no such transfer; a row with count 0 means that it exists but the
    // user has neither of its account sets. The two cases get different messages.
    Database::exec(seen, {m_session.userId(), id});
    if (!seen.next())
        throw ServiceError(QStringLiteral("调出 %1 不存在").arg(id));
    if (seen.value(0).toInt() == 0)
        throw ServiceError(QStringLiteral("用户“%1”无权查看调出 %2").arg(m_session.userName()).arg(id));
}

QString JournalEntries::reasonOf(const QString &param)
{
    // A missing "Reason" becomes empty text. Blanks are trimmed before the length is measured, so
    // 500 characters with blanks around them pass and 501 are refused.
    const QString reason = ParamText(param).text("Reason").value_or(QString()).trimmed();
    if (reason.size() > 500)
        throw ServiceError(QStringLiteral("原因过长（%1 个字符），最多 500 个字符").arg(reason.size()));
    return reason;
}

JournalEntry JournalEntries::entry(const QString &param, bool forUpdate) const
{
    const ParamText p(param);
    const qint64 id = p.integer("TransferID");
    JournalEntry e;
    int fromId = 0, toId = 0;
    // A lambda because a locked read runs it twice: the first pass finds which portfolios to lock,
    // the second picks up what changed while waiting. The verifier is a LEFT JOIN, since an
    // unchecked entry has none.
    const auto read = [&] {
        QSqlQuery q = m_db.prepare(QStringLiteral(
            "SELECT t.l_id, t.l_user, um.vc_name, uv.vc_name, t.c_state, t.l_fund_from, t.l_fund_to, t.l_combi_from,"
            " t.l_combi_to, c.vc_code, t.l_date, t.l_reverses, t.l_reversed_by FROM transfers t"
            " JOIN users um ON um.l_id = t.l_user LEFT JOIN users uv ON uv.l_id = t.l_verifier"
            " JOIN portfolios c ON c.l_id = t.l_combi_from WHERE t.l_id = ?"));
        Database::exec(q, {id});
        if (!q.next())
            throw ServiceError(QStringLiteral("调出 %1 不存在").arg(id));
        e.id = q.value(0).toLongLong();
        e.maker = q.value(1).toLongLong();
        e.makerName = q.value(2).toString();
        e.verifierName = q.value(3).toString();
        e.state = entryState(q.value(4));
        fromId = q.value(5).toInt();
        toId = q.value(6).toInt();
        e.giving = q.value(7).toLongLong();
        e.receiving = q.value(8).toLongLong();
        e.combiCode = q.value(9).toString();
        e.day = q.value(10).toLongLong();
        e.reverses = q.value(11).toLongLong();
        e.reversedBy = q.value(12).toLongLong();
    };
    read();
    // Checking an entry answers for both of its books.
    e.from = m_session.usableAccountSet(fromId, QStringLiteral("划出账套"));
    e.to = m_session.usableAccountSet(toId, QStringLiteral("划入账套"));
    if (forUpdate) {
        // The portfolios first, in the order every writer takes them, then the entry; then
        // its state as the writer who held them left it.
        m_session.lockPortfolios(e.giving, e.receiving);
        m_db.lockRows(QStringLiteral("SELECT l_id FROM transfers WHERE l_id = ? FOR UPDATE"), {e.id});
        read();
    }
    return e;
}

} // namespace fundhost
