#pragma once
// The logged-in user on the books: what every business method works with, and the checks
// the methods share (an account set the user may use, a portfolio of a set, row locks on
// two portfolios in one order). It belongs to the thread of its database connection; the
// user is fixed for its life. Failures are ServiceError with the operator's message.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"

#include <QByteArray>
#include <QString>

namespace fundhost {

struct AccountSet {
    qint64 id = 0;
    QString code;
    QString name;
};

struct Portfolio {
    qint64 id = 0;
    QString code;
    QString name;
};

// What a business method gives back.
struct ServiceAnswer {
    QByteArray xml;  // the answer's rowset XML in UTF-8, empty for methods that only act
    QString message; // for the operator
};

class FUNDHOST_EXPORT ServiceSession {
public:
    // ServiceError when no user has that code.
    ServiceSession(Database &db, const QString &userCode);

    Database &db() const { return m_db; }
    qint64 userId() const { return m_userId; }
    const QString &userCode() const { return m_userCode; }
    const QString &userName() const { return m_userName; }

    // The account set of that id when the user may use it; role names it in the messages
    // ("划出账套").
    AccountSet usableAccountSet(int id, const QString &role) const;
    Portfolio requirePortfolio(const AccountSet &set, const QString &code) const;
    // Row locks on both portfolios (PostgreSQL), always in the order of their ids.
    void lockPortfolios(qint64 a, qint64 b) const;

private:
    Database &m_db;
    qint64 m_userId = 0;
    QString m_userCode;
    QString m_userName;
};

} // namespace fundhost
