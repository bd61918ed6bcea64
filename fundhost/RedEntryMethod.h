#pragma once
// "CombiZC_Reverse" (红字冲销): a verified entry, or one in a closed period, taken back by a red
// entry on an open day that mirrors it, the original staying listed (README, "The red entry").

#include "fundhost/Database.h"
#include "fundhost/JournalEntries.h"
#include "fundhost/ServiceSession.h"

namespace fundhost {

class RedEntryMethod {
public:
    explicit RedEntryMethod(const ServiceSession &session) : m_session(session), m_db(session.db()), m_entries(session) {}

    ServiceAnswer reverseTransfer(const QString &param);
    // "CombiZC_Undo" of a red entry, once its legs are unbooked inside `tx`: the entry it took
    // back reads as before it. Commits `tx`.
    ServiceAnswer undoRedEntry(const JournalEntry &e, const QString &reason, WriteTransaction &tx);

private:
    const ServiceSession &m_session;
    Database &m_db;
    JournalEntries m_entries;
};

} // namespace fundhost
