#pragma once
// Parameter texts of the portfolio business calls. Each is a single empty "Param" element
// with the attributes in a fixed order; every text value is XML-escaped, so that no
// portfolio code can break or extend the document.

#include "platform/data/Variant.h"

#include <QString>

#include <optional>

namespace duredoz {

// Text escaped for an attribute value in double quotes: & < > " '.
QString XmlEscaped(const QString &text);

// "CombiCC_List": the portfolio's account set, its code and the date as qxDateToStr text.
QString CombiListParam(int fundId, const QString &combiId, const QString &ywrq);
// "CombiCC_record": the date as a day number.
QString CombiRecordParam(int fundId, const QString &combiId, int ywrq);
// "CombiCC_ZC": giving and receiving account sets, the price mode (1 market value, 2 cost)
// and the date as a day number. Two blanks follow the first attribute, as the host expects.
QString CombiTransferParam(int fundIdZc, const QString &combiId, int fundIdZr, int priceMode, int ywrq);

// Calls a business method for a list. On failure the host's error text, when there is one,
// is shown in a warning box with that caption, and the answer is empty; otherwise the
// answer as the service gave it (a long list stays in the service's UTF-8, undecoded).
std::optional<plat::Variant> CallForList(const QString &method, const QString &param, const QString &caption);

// A decimal integer held as text (blanks around it allowed); false when it is none or does
// not fit 32 bits. Account-set codes travel this way.
bool AccountSetId(const QString &text, int &id);

} // namespace duredoz
