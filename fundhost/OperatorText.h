#pragma once
// How the services write amounts and days in their messages for the operator.
// Amounts are integers in ten-thousandths throughout the books.

#include "platform/data/Variant.h"

#include <QList>
#include <QPair>
#include <QString>

namespace fundhost {

constexpr int kAmountScale = 4;

// Ten-thousandths as an exact decimal of scale 4.
plat::Decimal amount(qint64 units);

// "yyyy-MM-dd" of a day number.
QString dayText(qint64 day);

// Two decimals, thousands grouped: 160,687,358.13.
QString amountText(qint64 units);

// Settlement currencies in the order totals are read: CNY first, the others alphabetically.
bool currencyBefore(const QString &a, const QString &b);

// Totals per settlement currency (code, units). One currency reads as amountText alone;
// several as "CNY 1,000.00、HKD 20.00、USD 3.50": CNY first, the others alphabetically.
QString currencyTotalsText(QList<QPair<QString, qint64>> totals);

} // namespace fundhost
