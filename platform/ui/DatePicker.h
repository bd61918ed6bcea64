#pragma once
// A date picker holding a floating date value (days since 30 December 1899, the
// fraction being the time of day). Shows the date in the short date form with a
// drop-down calendar; the time of day is kept though not shown.

#include <QDateEdit>

namespace plat {

class DateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DateTimePicker(QWidget *parent = nullptr);

    double dateTime() const; // the full value, time of day included
    void setDateTime(double dayNumber);
    double date() const;     // the whole day
    void setDate(double dayNumber);
    bool isReadOnly() const { return QDateEdit::isReadOnly(); }

signals:
    void changed();

private:
    double m_time = 0; // fraction of the day kept beside the shown date
};

} // namespace plat
