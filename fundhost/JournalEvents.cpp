// The journal's history: appending an event, and "CombiZC_Events", an entry's events in
// their order.

#include "fundhost/JournalEvents.h"

#include "fundhost/Answers.h"
#include "fundhost/FundServices.h"
#include "fundhost/ParamText.h"

#include <QDateTime>
#include <QHash>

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

namespace {

// What the operator did, by the method that did it.
QString actionCaption(const QString &method)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("CombiCC_ZC"), QStringLiteral("调出")},
        {QStringLiteral("CombiZC_Verify"), QStringLiteral("复核")},
        {QStringLiteral("CombiZC_UnVerify"), QStringLiteral("取消复核")},
        {QStringLiteral("CombiZC_Undo"), QStringLiteral("撤销")},
    };
    return captions.value(method, method);
}

plat::Variant eventTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? plat::Variant::dateTime(t) : plat::Variant(text);
}

} // namespace

// --- "CombiZC_Events" --------------------------------------------------------------------

FundServices::Answer FundServices::transferEvents(const QString &param)
{
    const ParamText p(param);
    const qint64 id = p.integer("TransferID");
    requireReadableEntry(id);

    QSqlQuery q = m_db->prepare(QStringLiteral(
        "SELECT e.l_id, e.d_time, u.vc_code, u.vc_name, e.vc_method, e.vc_from, e.vc_to, e.vc_reason"
        " FROM journal_events e JOIN users u ON u.l_id = e.l_user WHERE e.l_transfer = ? ORDER BY e.l_id"));
    Database::exec(q, {id});
    using plat::FieldType;
    plat::RowsetXmlWriter w({
        field("l_id", FieldType::Int64, -1, false),
        field("l_transfer", FieldType::Int64, -1, false),
        field("d_time", FieldType::DateTime),
        field("VC_USER", FieldType::Text, 40),
        field("vc_user_name", FieldType::Text, 60),
        field("vc_method", FieldType::Text, 40),
        field("vc_action", FieldType::Text, 20),
        field("vc_from", FieldType::Text, 10),
        field("vc_to", FieldType::Text, 10),
        field("vc_reason", FieldType::Text, 500),
    });
    while (q.next()) {
        const QString from = q.value(5).toString();
        const plat::Variant row[10] = {
            plat::Variant(q.value(0).toLongLong()),
            plat::Variant(id),
            eventTime(q.value(1).toString()),
            plat::Variant(q.value(2).toString()),
            plat::Variant(q.value(3).toString()),
            plat::Variant(q.value(4).toString()),
            plat::Variant(actionCaption(q.value(4).toString())),
            q.value(5).isNull() ? plat::Variant::null() : plat::Variant(journal::stateCaption(from)),
            plat::Variant(journal::stateCaption(q.value(6).toString())),
            q.value(7).isNull() ? plat::Variant::null() : plat::Variant(q.value(7).toString()),
        };
        w.addRow(row, 10);
    }
    return {w.finish(), {}};
}

} // namespace fundhost
