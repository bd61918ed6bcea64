#include "fundhost/JournalChain.h"

#include <QCryptographicHash>

#include <vector>

namespace fundhost::journal {

namespace {

const QString kColumns = QStringLiteral(
    "l_id, l_transfer, l_fund, vc_method, vc_from, vc_to, l_user, d_time, vc_reason, vc_prev_hash, vc_hash");

// The columns of kColumns from a query positioned on an event.
EventContent contentOf(const QSqlQuery &q)
{
    EventContent c;
    c.id = q.value(0).toLongLong();
    c.transfer = q.value(1);
    c.fund = q.value(2);
    c.method = q.value(3).toString();
    c.from = q.value(4);
    c.to = q.value(5).toString();
    c.user = q.value(6).toLongLong();
    c.time = q.value(7).toString();
    c.reason = q.value(8);
    return c;
}

QByteArray hashOf(const QVariant &v)
{
    return v.isNull() ? QByteArray() : v.toString().toLatin1();
}

} // namespace

QByteArray chainStart()
{
    return QByteArray(64, '0');
}

QByteArray eventHash(const QByteArray &previous, const EventContent &c)
{
    // Versioned, so that a later form of the content can be told from this one.
    QByteArray data = QByteArrayLiteral("fundhost-event-1\n") + previous + '\n';
    const auto put = [&data](const QVariant &v, bool integer) {
        if (v.isNull()) {
            data += "~;";
            return;
        }
        const QByteArray b = integer ? QByteArray::number(v.toLongLong()) : v.toString().toUtf8();
        data += QByteArray::number(b.size()) + ':' + b + ';';
    };
    put(c.id, true);
    put(c.transfer, true);
    put(c.fund, true);
    put(c.method, false);
    put(c.from, false);
    put(c.to, false);
    put(c.user, true);
    put(c.time, false);
    put(c.reason, false);
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

NextEvent beginAppend(const Database &db)
{
    db.lockRows(QStringLiteral("SELECT l_key FROM journal_chain WHERE l_key = 1 FOR UPDATE"));
    QSqlQuery head = db.prepare(QStringLiteral("SELECT vc_hash FROM journal_chain WHERE l_key = 1"));
    Database::exec(head);
    if (!head.next())
        throw ServiceError(QStringLiteral("调出记录处理历史的链头缺失，账簿可能被改动过（可用 fundhost-call --check-journal 检查）"));
    NextEvent next;
    next.previous = head.value(0).toString().toLatin1();
    head.finish();
    // Numbered under the head's lock, so that numbers follow the order of the chain.
    QSqlQuery id = db.prepare(db.dialect() == Dialect::Postgres
                                  ? QStringLiteral("SELECT nextval(pg_get_serial_sequence('journal_events', 'l_id'))")
                                  : QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'journal_events'), 0),"
                                                   " COALESCE((SELECT MAX(l_id) FROM journal_events), 0)) + 1"));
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

void linkExistingEvents(const Database &db)
{
    // One statement at a time on a server connection: read them all, then write.
    struct Link {
        qint64 id;
        QByteArray previous, hash;
    };
    std::vector<Link> links;
    QByteArray previous = chainStart();
    {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM journal_events ORDER BY l_id").arg(kColumns));
        Database::exec(q);
        while (q.next()) {
            const QByteArray hash = eventHash(previous, contentOf(q));
            links.push_back({q.value(0).toLongLong(), previous, hash});
            previous = hash;
        }
    }
    QSqlQuery u = db.prepare(QStringLiteral("UPDATE journal_events SET vc_prev_hash = ?, vc_hash = ? WHERE l_id = ?"));
    for (const Link &l : links)
        Database::exec(u, {QString::fromLatin1(l.previous), QString::fromLatin1(l.hash), l.id});
    QSqlQuery head = db.prepare(QStringLiteral(
        "INSERT INTO journal_chain (l_key, l_last, l_events, vc_hash) VALUES (1, ?, ?, ?)"));
    Database::exec(head, {links.empty() ? qint64(0) : links.back().id, qint64(links.size()), QString::fromLatin1(previous)});
}

ChainCheck checkChain(const Database &db)
{
    ChainCheck r;
    QByteArray previous = chainStart();
    qint64 previousId = 0;
    {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1 FROM journal_events ORDER BY l_id").arg(kColumns));
        Database::exec(q);
        while (q.next()) {
            ++r.events;
            const EventContent c = contentOf(q);
            const QByteArray link = hashOf(q.value(9)), stored = hashOf(q.value(10));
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
    r.lastEvent = previousId;
    r.lastHash = previous;
    QSqlQuery head = db.prepare(QStringLiteral("SELECT l_last, l_events, vc_hash FROM journal_chain WHERE l_key = 1"));
    Database::exec(head);
    if (!head.next()) {
        r.problem = QStringLiteral("the chain's head is missing");
        return r;
    }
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
