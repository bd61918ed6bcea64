/*
 * Decides from the last closed day on an account set's row whether a day still takes postings.
 * requireOpenForPostings locks the rows before reading that day; the locks last until the
 * transaction ends, so call it inside the one that posts.
 */
#include "fundhost/PostingPeriods.h"

#include "fundhost/OperatorText.h"

#include <algorithm>

namespace fundhost {

std::optional<qint64> closedThrough(const Database &db, qint64 accountSetId)
{
    QSqlQuery q = db.prepare(QStringLiteral("SELECT l_closed_through FROM account_sets WHERE l_id = ?"));
    Database::exec(q, {accountSetId});
    // An unknown account set reads like one never closed, so isOpenForPostings calls it open.
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool isOpenForPostings(const Database &db, qint64 accountSetId, qint64 day)
{
    const std::optional<qint64> closed = closedThrough(db, accountSetId);
    // The closed day itself is refused: closed through 100, day 100 is shut and 101 open.
    return !closed || day > *closed;
}

void holdClosing(const Database &db, std::vector<qint64> accountSetIds)
{
    if (db.dialect() != Dialect::Postgres)
        return;
    // One common order keeps transactions that lock several sets from waiting on each other in a
    // circle; std::unique also needs equal ids adjacent.
    std::sort(accountSetIds.begin(), accountSetIds.end());
    accountSetIds.erase(std::unique(accountSetIds.begin(), accountSetIds.end()), accountSetIds.end());
    // A share lock conflicts with the close's update of the row, not with other postings.
    for (qint64 id : accountSetIds)
        db.lockRows(QStringLiteral("SELECT l_id FROM account_sets WHERE l_id = ? FOR SHARE"), {id});
}

void requireOpenForPostings(const Database &db, std::initializer_list<qint64> accountSetIds, qint64 day,
                            const QString &what)
{
    std::vector<qint64> ids(accountSetIds);
    holdClosing(db, ids);
    // holdClosing sorted only its own copy; sorting here makes the refusal name the lowest closed
    // id.
    std::sort(ids.begin(), ids.end());
    // Read after the locks: a close that held them has committed, and this sees it.
    for (qint64 id : ids) {
        if (!isOpenForPostings(db, id, day))
            throw ServiceError(QStringLiteral("%1，不能%2").arg(closedText(db, id), what));
    }
}

QString closedText(const Database &db, qint64 accountSetId)
{
    QSqlQuery q = db.prepare(QStringLiteral("SELECT vc_name, l_closed_through FROM account_sets WHERE l_id = ?"));
    Database::exec(q, {accountSetId});
    if (!q.next())
        return QStringLiteral("账套 %1 不存在").arg(accountSetId);
    const QString set = QStringLiteral("账套 %1_%2").arg(accountSetId).arg(q.value(0).toString());
    return q.value(1).isNull() ? set + QStringLiteral(" 未结账")
                               : QStringLiteral("%1 已结账至 %2").arg(set, dayText(q.value(1).toLongLong()));
}

} // namespace fundhost
