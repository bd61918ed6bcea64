#pragma once
// The journal's entries as the logged-in user reaches them: one entry by its "TransferID"
// (for reading, or locked for a change), the time text the journal keeps, and the
// operator's reason for a change. Failures are ServiceError with the operator's message.

#include "fundhost/ServiceSession.h"

#include <QChar>
#include <QVariant>

namespace fundhost {

struct JournalEntry {
    qint64 id = 0;
    qint64 maker = 0;
    QString makerName;
    QString verifierName;
    QChar state; // '0' made, '1' verified, '2' reversed
    AccountSet from, to;
    qint64 giving = 0, receiving = 0; // portfolios
    QString combiCode;
    qint64 day = 0;
    qint64 reverses = 0;   // a red entry: the entry it takes back
    qint64 reversedBy = 0; // the live red entry that takes this one back
};

// An entry's state as transfers.c_state keeps it ('0' when empty).
QChar entryState(const QVariant &v);

class JournalEntries {
public:
    explicit JournalEntries(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    // The entry of the parameter's "TransferID", when the user may use both its account
    // sets; locked (PostgreSQL) when asked, for a change, and then read as the writer who
    // held the locks left it.
    JournalEntry entry(const QString &param, bool forUpdate) const;
    // "Now" as the journal keeps times, by the server's clock.
    QString now() const;
    // ServiceError unless the entry exists and the user may use one of its account sets.
    void requireReadable(qint64 id) const;
    // The parameter's optional "Reason": what the operator gave as the reason for a change.
    static QString reasonOf(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
