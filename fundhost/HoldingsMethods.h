#pragma once
// A portfolio's holdings of a day: "CombiCC_record" generates them from the ledger (on
// read-only books and on a closed day it lists a day as generated while the ledger still says
// so), and "CombiCC_List" lists them.

#include "fundhost/ServiceSession.h"

namespace fundhost {

class HoldingsMethods {
public:
    explicit HoldingsMethods(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    ServiceAnswer generateHoldings(const QString &param);
    ServiceAnswer listHoldings(const QString &param);

private:
    // "CombiCC_record" on read-only books or a closed day (`why` says which): the day's
    // stored lines while they are what generating would give; ServiceError otherwise.
    ServiceAnswer generatedAsTheyAre(const Portfolio &combi, qint64 day, qint64 lines, const QString &why);

    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
