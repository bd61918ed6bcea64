/*
 * Keeps the hash chain over journal_events, whose end is recorded in the single head row of
 * journal_chain. An append takes two calls: beginAppend reads the head for the previous hash and
 * picks a number, the caller hashes and inserts the event, and endAppend moves the head on to it.
 * Both calls belong in one write transaction, since an event without its head update would read as
 * a broken chain. checkChain recomputes the same hashes from the stored rows and finally compares
 * the end it reached with the head.
 */
#include "fundhost/JournalChain.h"

namespace fundhost::journal {

namespace {

QByteArray hashOf(const QVariant &v)
{
    return v.isNull() ? QByteArray() : v.toString().toLatin1();
}

} // namespace

NextEvent beginAppend(const Database &db)
{
    // The lock comes before the hash is read: two appenders that read first could both link to the
    // same predecessor.
    db.lockRows(QStringLiteral("SELECT l_key FROM journal_chain WHERE l_key = 1 FOR UPDATE"));
    QSqlQuery head = db.prepare(QStringLiteral("SELECT vc_hash FROM journal_chain WHERE l_key = 1"));
    Database::exec(head);
    if (!head.next())
        throw ServiceError(QStringLiteral("调出记录处理历史的链头缺失，账簿可能被改动过（可用 fundhost-call --check-journal 检查）"));
    NextEvent next;
    next.previous = head.value(0).toString().toLatin1();
    // Ends this result set before the next statement runs on the connection.
    head.finish();
    // Numbered under the head's lock, so that numbers follow the order of the chain.
    QSqlQuery id = db.prepare(db.dialect() == Dialect::Postgres
                                  ? QStringLiteral("SELECT nextval(pg_get_serial_sequence('journal_events', 'l_id'))")
                                  : QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'journal_events'), 0),"
                                                   " COALESCE((SELECT MAX(l_id) FROM journal_events), 0)) + 1"));
    // On SQLite the number is one above the greater of the stored sequence and the highest l_id: 7
    // and 5 give 8, an empty table without a sequence gives 1. On PostgreSQL a rolled-back nextval
    // leaves a gap, which is harmless because checkChain relies on ascending numbers, not
    // consecutive ones.
    Database::exec(id);
    if (!id.next())
        throw ServiceError(QStringLiteral("数据库未返回处理历史的新编号"));
    next.id = id.value(0).toLongLong();
    return next;
}

void endAppend(const Database &db, qint64 id, const QByteArray &hash)
{
    QSqlQuery q = db.prepare(QStringLiteral(
        "UPDATE journal_chain SET l_last = ?, l_events = l_events + 1, vc_hash = ? WHERE l_key = 1"));
    Database::exec(q, {id, QString::fromLatin1(hash)});
}

ChainCheck checkChain(const Database &db)
{
    ChainCheck r;
    QByteArray previous = chainStart();
    qint64 previousId = 0;
    {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM journal_events ORDER BY l_id").arg(eventColumns()));
        Database::exec(q);
        while (q.next()) {
            ++r.events;
            const EventContent c = eventContentOf(q);
            const QByteArray link = hashOf(q.value(9)), stored = hashOf(q.value(10));
            // The link is tested before the content. With events 1, 2 and 3 and event 2 deleted,
            // event 3 still links to 2's hash while `previous` holds 1's, so brokenAt is 3 and
            // events is 2.
            if (link != previous) {
                r.brokenAt = c.id;
                r.problem = previousId == 0
                    ? QStringLiteral("event %1: its link does not match the start of the chain"
                                     " (an event before it was removed, or its link was changed)")
                          .arg(c.id)
                    : QStringLiteral("event %1: its link does not match the hash of event %2, the event before it"
                                     " (an event between them was removed, or one of them was changed)")
                          .arg(c.id)
                          .arg(previousId);
                return r;
            }
            if (eventHash(link, c) != stored) {
                r.brokenAt = c.id;
                r.problem = QStringLiteral("event %1: its content does not match its hash (the event was changed)").arg(c.id);
                return r;
            }
            previous = stored;
            previousId = c.id;
        }
    }
    // Filled in once the walk has matched throughout; after a break in the history both keep their
    // defaults.
    r.lastEvent = previousId;
    r.lastHash = previous;
    QSqlQuery head = db.prepare(QStringLiteral("SELECT l_last, l_events, vc_hash FROM journal_chain WHERE l_key = 1"));
    Database::exec(head);
    if (!head.next()) {
        r.problem = QStringLiteral("the chain's head is missing");
        return r;
    }
    // If the last of three events is deleted, the walk ends at event 2 after 2 events while the
    // head still says 3 and 3.
    if (head.value(0).toLongLong() != previousId || head.value(1).toLongLong() != r.events
        || hashOf(head.value(2)) != previous) {
        r.problem = QStringLiteral("the chain ends at event %1 after %2 events, but its head names event %3 after %4 events"
                                   " (events at the end were removed, or the head was changed)")
                        .arg(previousId)
                        .arg(r.events)
                        .arg(head.value(0).toLongLong())
                        .arg(head.value(1).toLongLong());
        return r;
    }
    r.intact = true;
    return r;
}

} // namespace fundhost::journal
