#pragma once
// The business methods the services answer, in one table (ServiceMethodTable.cpp): each
// method's name, the class that answers it, whether it runs on read-only books, what a
// transfer's history calls the change it makes, and what fundhost-call's usage and manual
// pages say of it. The services dispatch through the table, and fundhost-call, its manual
// pages and the journal's history read it: a method is named in one place.

#include "fundhost/FundhostExport.h"
#include "fundhost/ServiceSession.h"

#include <QString>
#include <QStringView>

#include <span>

namespace fundhost {

struct ServiceMethod {
    const char *name; // "CombiCC_ZC"
    ServiceAnswer (*run)(const ServiceSession &session, const QString &param);
    // It writes: what it does, as read-only books refuse it ("账簿为只读，不能调出持仓");
    // nullptr: it answers on read-only books too.
    const char *refusedOnReadOnly;
    // What a transfer's history calls the change of state it makes ("调出"); nullptr: none.
    const char *action;
    const char *parameters; // the parameter text's attributes, for the manual pages
    const char *zh;         // what it answers, for the Chinese manual
    const char *en;         // the same for the English manual
};

// In the order fundhost-call and the manual pages list them.
FUNDHOST_EXPORT std::span<const ServiceMethod> serviceMethods();
// The method of that name, or nullptr.
FUNDHOST_EXPORT const ServiceMethod *findServiceMethod(QStringView name);

} // namespace fundhost
