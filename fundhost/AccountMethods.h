#pragma once
// The account-set methods: "Account_List_User1", the account sets the user may use each
// followed by its portfolios, and "Get_HrZtList1", the sets that may receive a transfer.

#include "fundhost/ServiceSession.h"

namespace fundhost {

class AccountMethods {
public:
    explicit AccountMethods(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    ServiceAnswer accountListUser(const QString &param);
    ServiceAnswer receivingAccountSets(const QString &param);

private:
    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
