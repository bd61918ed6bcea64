#pragma once
// The reference host's business services over its database: the business methods the
// plug-in calls (each a class of its own, found through the table in ServiceMethods.h), the
// dictionaries, the database date and the module information that qxCommon asks for. Install one into the gateway with qxfa::installBusinessService (or
// qxfa::ServiceInstallation); the installer keeps ownership.
//
// An instance belongs to the thread that opened it (its database connection does). The
// logged-in user is fixed at construction; parameter texts never name the user.
//
// Answers are rowset XML, handed over as a text kept in UTF-8 (plat::Variant::fromUtf8):
// a 1,000,000-holding list is some 320 MB that way, half of what a QString would take.
// Amounts (quantity, cost, accrued interest, interest adjustment, fair-value change) are
// exact decimals of precision 19 and scale 4 ("number"/"numeric"), stored as integers in
// ten-thousandths; market values round half away from zero to 4 places. Every failure
// answers status -1 with a Chinese message and leaves the database unchanged. All lock waits of one call together last at most the settings' BusyTimeout;
// a call the server rolls back for a conflict (deadlock, serialization) runs again, a few
// times at most. A transfer books both legs in one transaction (README, "Transfers and
// their legs"). On read-only books (Database::isReadOnly) the methods that write refuse
// with "账簿为只读，不能…" and the others answer as usual.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"
#include "fundhost/ServiceSession.h"
#include "hostlibs/qxfa/BusinessService.h"

#include <memory>

namespace fundhost {

class FUNDHOST_EXPORT FundServices : public qxfa::BusinessService {
public:
    // Opens the books (migrating them) and logs in the user with that code.
    // nullptr with *error when the database cannot be opened or the user is unknown.
    static std::unique_ptr<FundServices> open(const DatabaseSettings &settings, const QString &userCode,
                                              QString *error = nullptr);
    // Takes an open database; ServiceError when the user is unknown.
    FundServices(std::unique_ptr<Database> db, const QString &userCode);
    ~FundServices() override;

    int call(const QString &method, const QString &paramText, plat::Variant &result,
             QString &errorText) override;
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override;
    double databaseDate() override;
    QString moduleInfo() override;

    Database &database() { return *m_db; }
    QString userCode() const { return m_session.userCode(); }
    QString userName() const { return m_session.userName(); }

    // The business methods' names, in the table's order (ServiceMethods.h).
    static QStringList methodNames();
    static QStringList dictionaryNames();

private:
    // Through the table of methods (ServiceMethods.h), refusing on read-only books the
    // methods that write.
    ServiceAnswer dispatch(const QString &method, const QString &paramText);

    std::unique_ptr<Database> m_db;
    ServiceSession m_session; // the logged-in user on m_db
};

} // namespace fundhost
