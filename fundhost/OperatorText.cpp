/*
 * Turns the books' integer amounts and day numbers into the text operators read, with
 * currencyTotalsText building on amountText and currencyBefore.
 */
#include "fundhost/OperatorText.h"

#include <QDateTime>

#include <algorithm>

namespace fundhost {

plat::Decimal amount(qint64 units)
{
    return plat::Decimal(units, kAmountScale);
}

QString dayText(qint64 day)
{
    return plat::fromDayNumber(double(day)).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString amountText(qint64 units)
{
    QString text = amount(units).rescaled(2).toString();
    const int point = int(text.indexOf(u'.'));
    const int firstDigit = text.startsWith(u'-') ? 1 : 0;
    // Walks left from the point, so an insertion never shifts a position still to come; stopping
    // above firstDigit keeps a comma from following the sign: -123456.00 becomes -123,456.00.
    for (int i = (point < 0 ? int(text.size()) : point) - 3; i > firstDigit; i -= 3)
        text.insert(i, u',');
    return text;
}

bool currencyBefore(const QString &a, const QString &b)
{
    static const QString home = QStringLiteral("CNY");
    if ((a == home) != (b == home))
        return a == home;
    return a < b;
}

QString currencyTotalsText(QList<QPair<QString, qint64>> totals)
{
    // A single total drops its currency code; an empty list falls through to an empty text.
    if (totals.size() == 1)
        return amountText(totals.constFirst().second);
    std::sort(totals.begin(), totals.end(), [](const auto &a, const auto &b) { return currencyBefore(a.first, b.first); });
    QStringList parts;
    for (const auto &t : totals)
        parts << QStringLiteral("%1 %2").arg(t.first, amountText(t.second));
    return parts.join(QStringLiteral("、"));
}

} // namespace fundhost
