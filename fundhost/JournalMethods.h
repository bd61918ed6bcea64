#pragma once
// The transfer journal: "CombiZC_List" (the entries of some business days), "CombiZC_Lines"
// (an entry's lines), "CombiZC_Events" (an entry's history), and the second person's check,
// "CombiZC_Verify" and "CombiZC_UnVerify", never by the entry's maker.

#include "fundhost/JournalEntries.h"
#include "fundhost/ServiceSession.h"

namespace fundhost {

class JournalMethods {
public:
    explicit JournalMethods(const ServiceSession &session) : m_session(session), m_db(session.db()), m_entries(session) {}

    ServiceAnswer listTransfers(const QString &param);
    ServiceAnswer transferLines(const QString &param);
    ServiceAnswer transferEvents(const QString &param);
    ServiceAnswer verifyTransfer(const QString &param);
    ServiceAnswer unVerifyTransfer(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
    JournalEntries m_entries;
};

} // namespace fundhost
