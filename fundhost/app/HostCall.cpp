/*
 * Runs a business method and parses its text answer into rows; a negative return code counts as
 * failure.
 */
#include "fundhost/app/HostCall.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"
#include "platform/data/Variant.h"

namespace fundhost::app {

plat::RecordsetPtr callForRows(const QString &method, const QString &param, const QString &caption)
{
    plat::Variant result;
    QString errorText;
    if (qxfa::BussinessMethod(method, param, result, errorText) < 0) {
        if (!errorText.isEmpty())
            qxMsgBox(errorText, caption, 48);
        return nullptr;
    }
    plat::RecordsetPtr rs;
    // An answer that does not parse gives nullptr without a message, so callers must check the
    // result.
    if (!qxfa::XmlToRecordSet(result.toString(), rs))
        return nullptr;
    return rs;
}

} // namespace fundhost::app
