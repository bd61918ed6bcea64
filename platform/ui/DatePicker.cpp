/*
 * Splits a day number into the day, held by QDateEdit, and the time of day, held in m_time, and
 * adds them again on reading.
 */
#include "platform/ui/DatePicker.h"

#include "platform/data/Variant.h"

#include <cmath>

namespace plat {

DateTimePicker::DateTimePicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setDate(std::floor(toDayNumber(QDate::currentDate())));
    connect(this, &QDateEdit::dateChanged, this, [this] { emit changed(); });
}

double DateTimePicker::dateTime() const
{
    return date() + m_time;
}

void DateTimePicker::setDateTime(double dayNumber)
{
    const double day = std::floor(dayNumber);
    m_time = dayNumber - day;
    QDateEdit::setDate(fromDayNumber(day).date());
}

double DateTimePicker::date() const
{
    return toDayNumber(QDateEdit::date());
}

// Only the day is taken: with 0.75 in m_time, 45001.9 is stored as 45001.75.
void DateTimePicker::setDate(double dayNumber)
{
    setDateTime(std::floor(dayNumber) + m_time);
}

} // namespace plat
