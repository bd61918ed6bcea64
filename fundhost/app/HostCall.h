#pragma once
// A host window's list call: the business method's answer as a record set, or nullptr with
// the host's message shown under the window's caption (when it gave one).

#include "platform/data/Recordset.h"

#include <QString>

namespace fundhost::app {

plat::RecordsetPtr callForRows(const QString &method, const QString &param, const QString &caption);

} // namespace fundhost::app
