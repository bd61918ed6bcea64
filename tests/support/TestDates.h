#pragma once
// Dates the tests share, as the platform's day numbers.

#include "platform/data/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace testsupport {

// 25 March 2008, 18:00; its day number is 39532.
inline double march25At18()
{
    return plat::toDayNumber(QDateTime(QDate(2008, 3, 25), QTime(18, 0)));
}

} // namespace testsupport
