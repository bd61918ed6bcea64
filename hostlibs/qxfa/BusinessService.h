#pragma once
// The interface a host installs into the gateway: business calls, and what the common
// library qxCommon asks of the host (dictionaries, the database date, module information).
// One service is installed per process; the installer keeps ownership.

#include "platform/data/Variant.h"

#include <QString>
#include <QStringList>

namespace qxfa {

class BusinessService {
public:
    virtual ~BusinessService() = default;

    // A business method: status below 0 is failure with errorText the operator's message
    // (may be empty); otherwise result holds the answer's XML text, and errorText may still
    // hold a message for the operator.
    virtual int call(const QString &method, const QString &paramText,
                     plat::Variant &result, QString &errorText) = 0;

    // A host dictionary as parallel codes and captions; false when the host has no such
    // dictionary.
    virtual bool dictionary(const QString &name, QStringList &codes, QStringList &captions) = 0;

    // The database server's current date and time as a day number.
    virtual double databaseDate() = 0;

    // XML text whose root element describes the logged-in user and the current module.
    virtual QString moduleInfo() = 0;
};

// Installs the service (nullptr removes it); returns the one installed before.
BusinessService *installBusinessService(BusinessService *service);
BusinessService *installedBusinessService();

// Scope guard that installs a service and puts the previous one back.
class ServiceInstallation {
public:
    explicit ServiceInstallation(BusinessService *s) : m_prev(installBusinessService(s)) {}
    ~ServiceInstallation() { installBusinessService(m_prev); }
    ServiceInstallation(const ServiceInstallation &) = delete;
    ServiceInstallation &operator=(const ServiceInstallation &) = delete;

private:
    BusinessService *m_prev;
};

} // namespace qxfa
