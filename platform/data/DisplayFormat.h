#pragma once
// Display formats in the platform's format language, as fields apply them.
//
// Numbers: ",##0.00", "0.000", "#,##0", "0.00E+00" and the like; sections "pos;neg;zero",
// literals in quotes, half away from zero, exact on decimals. Dates: "yyyy-mm-dd",
// "hh:nn:ss", "am/pm" and the rest of the platform's letters.

#include "platform/data/Variant.h"

#include <QString>
#include <QStringList>

namespace plat {

// Plain text of a decimal without trailing fraction zeros: "12.5", "12", "-0.25".
QString plainDecimal(const Decimal &d);
// A float as the platform's general float text gives it: `digits` significant digits
// (fifteen for doubles), fixed while that many digits reach the point and the value is at
// least 0.00001, else scientific as "1E15" or "-1.5E-7".
QString plainDouble(double v, int digits = 15);
// The sections of a format ("pos;neg;zero") at each ";" outside quotes.
QStringList formatSections(const QString &format);
// A number in a number format; DataError when the value is no number.
QString formatNumber(const Variant &v, const QString &format);
// For each k from 0 to maxIntegerDigits, the longest run of digits that the text of a
// number below 10^k in magnitude with at most fractionDigits decimals can have in the
// format (rounding included), in its plain text (plainDecimal) or in Decimal::toString:
// a text with a longer run of digits is in none of them. Empty when the format shows an
// exponent, whose digits depend on more than the number's length; shorter when longer
// numbers exceed a decimal's 38 digits.
QList<int> digitRunBounds(const QString &format, int fractionDigits, int maxIntegerDigits);
// The longest run of the digits 0 to 9 in a text.
int longestDigitRun(QStringView text);
// A day number in a date format.
QString formatDate(double day, const QString &format);

} // namespace plat
