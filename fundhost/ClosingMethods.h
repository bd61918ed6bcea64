#pragma once
// Closing a period (结账): "Account_Close" closes an account set's books up to and including a
// day, "Account_Reopen" takes the closing back to an earlier day or entirely; both with the
// closing right, a right of its own per account set (ClosingMethods.cpp).

#include "fundhost/ServiceSession.h"

namespace fundhost {

class ClosingMethods {
public:
    explicit ClosingMethods(const ServiceSession &session) : m_session(session), m_db(session.db()) {}

    ServiceAnswer closeBooks(const QString &param);
    ServiceAnswer reopenBooks(const QString &param);

private:
    // The set, when the user may use it and has the closing right for it; ServiceError otherwise.
    AccountSet closableAccountSet(int id) const;

    const ServiceSession &m_session;
    Database &m_db;
};

} // namespace fundhost
