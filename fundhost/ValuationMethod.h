#pragma once
// "Valuation_List": the holdings valuation table (估值表) of an account set's portfolios on a
// day, at that day's closing prices, with the subtotal and total rows the service makes.

#include "fundhost/ServiceSession.h"

namespace fundhost {

class ValuationMethod {
public:
    explicit ValuationMethod(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    ServiceAnswer listValuation(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
