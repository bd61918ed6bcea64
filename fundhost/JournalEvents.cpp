// The journal's history: appending an event, and the states' captions.

#include "fundhost/JournalEvents.h"

#include "fundhost/JournalChain.h"

namespace fundhost {

namespace journal {

// The number is fetched before the insert because it is part of the hashed content. The hash
// covers that content and the previous event's hash, and the same values are then stored, so that
// checkChain can recompute it from the row.
void appendEvent(const Database &db, const Event &e)
{
    const NextEvent next = beginAppend(db);
    // Empty text and id 0 are stored as typed NULLs. transferEvents depends on this: it finds an
    // account set's own events by l_transfer IS NULL.
    const auto textOrNull = [](const QString &t) { return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t); };
    const auto idOrNull = [](qint64 id) { return id == 0 ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(id); };
    EventContent c;
    c.id = next.id;
    c.transfer = idOrNull(e.transfer);
    c.fund = idOrNull(e.fund);
    c.method = e.method;
    c.from = textOrNull(e.from);
    c.to = e.to;
    c.user = e.user;
    c.time = db.serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    c.reason = textOrNull(e.reason);
    const QByteArray hash = eventHash(next.previous, c);
    QSqlQuery q = db.prepare(QStringLiteral(
        "INSERT INTO journal_events (l_id, l_transfer, l_fund, vc_method, vc_from, vc_to, l_user, d_time, vc_reason,"
        " vc_prev_hash, vc_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Database::exec(q, {c.id, c.transfer, c.fund, c.method, c.from, c.to, c.user, c.time, c.reason,
                       QString::fromLatin1(next.previous), QString::fromLatin1(hash)});
    endAppend(db, c.id, hash);
}

// Text that matches none of the four states is returned unchanged.
QString stateCaption(const QString &state)
{
    if (state == kMade)
        return QStringLiteral("未复核");
    if (state == kVerified)
        return QStringLiteral("已复核");
    if (state == kReversed)
        return QStringLiteral("已撤销");
    if (state == kRedReversed)
        return QStringLiteral("已冲销");
    return state;
}

} // namespace journal

} // namespace fundhost
