// The journal's history: appending an event, and the states' captions.

#include "fundhost/JournalEvents.h"


namespace fundhost {

namespace journal {

void appendEvent(const Database &db, const Event &e)
{
    QSqlQuery q = db.prepare(QStringLiteral(
        "INSERT INTO journal_events (l_transfer, vc_method, vc_from, vc_to, l_user, d_time, vc_reason)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    Database::exec(q, {e.transfer, e.method, e.from.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(e.from),
                       e.to, e.user, db.serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       e.reason.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(e.reason)});
}

QString stateCaption(const QString &state)
{
    if (state == kMade)
        return QStringLiteral("未复核");
    if (state == kVerified)
        return QStringLiteral("已复核");
    if (state == kReversed)
        return QStringLiteral("已撤销");
    return state;
}

} // namespace journal

} // namespace fundhost
