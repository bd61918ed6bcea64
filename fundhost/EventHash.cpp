/*
 * Turns a journal event into the hash that links it to the event before it, and reads an event
 * back from a query row. eventHash joins the previous hash and nine fields into one byte string,
 * so a change to their order or form changes the resulting hashes.
 */
#include "fundhost/EventHash.h"

#include <QCryptographicHash>

namespace fundhost::journal {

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
        // The length counts UTF-8 bytes: the text ab becomes 2:ab; and an empty text becomes 0:;
        // here.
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

QString eventColumns()
{
    // The first nine must match the indexes in eventContentOf.
    return QStringLiteral("l_id, l_transfer, l_fund, vc_method, vc_from, vc_to, l_user, d_time, vc_reason, vc_prev_hash, vc_hash");
}

EventContent eventContentOf(const QSqlQuery &q)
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

} // namespace fundhost::journal
