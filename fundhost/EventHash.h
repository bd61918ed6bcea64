#pragma once
// One event of the journal's history as the books hold it, and its hash in the chain
// (JournalChain.h): what appending, checking and the upgrade that links older books' events
// share. Qt Core and Sql only, so that the schema's upgrade can use it.

#include "fundhost/FundhostExport.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace fundhost::journal {

// An event as the books hold it; nulls are null QVariants.
struct EventContent {
    qint64 id = 0;
    QVariant transfer; // integer or null
    QVariant fund;     // integer or null
    QString method;
    QVariant from; // text or null
    QString to;
    qint64 user = 0;
    QString time;
    QVariant reason; // text or null
};

// The link of the first event: no event before it.
FUNDHOST_EXPORT QByteArray chainStart();

// Lower-case hex SHA-256 over the previous event's hash and the content, each value written
// with its length (a null apart from an empty text), so that no two contents read alike.
FUNDHOST_EXPORT QByteArray eventHash(const QByteArray &previous, const EventContent &content);

// journal_events' columns in the order eventContentOf reads them, then the stored link and
// hash (vc_prev_hash, vc_hash: columns 9 and 10).
QString eventColumns();
// The content of the event a query over eventColumns() stands on.
EventContent eventContentOf(const QSqlQuery &q);

} // namespace fundhost::journal
