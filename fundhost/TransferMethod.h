#pragma once
// "CombiCC_ZC": a portfolio's generated holdings of a day move into the portfolio of the
// same code in another account set, at market value or at cost; both legs and the journal
// entry in one transaction (README, "Transfers and their legs").

#include "fundhost/ServiceSession.h"

namespace fundhost {

class TransferMethod {
public:
    explicit TransferMethod(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    ServiceAnswer transferHoldings(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
