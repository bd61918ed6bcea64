#pragma once
// "CombiZC_Undo" (撤销调出): a transfer not yet verified taken back out of the books while
// no later entry depends on it and its day is open (README, "Reversing a transfer"); an
// unverified red entry is undone the same way (RedEntryMethod::undoRedEntry).

#include "fundhost/JournalEntries.h"
#include "fundhost/ServiceSession.h"

namespace fundhost {

class ReversalMethod {
public:
    explicit ReversalMethod(const ServiceSession &session) : m_session(session), m_db(session.db()), m_entries(session) {}

    ServiceAnswer undoTransfer(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
    JournalEntries m_entries;
};

} // namespace fundhost
