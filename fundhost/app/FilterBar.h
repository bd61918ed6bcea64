#pragma once
// The row of choices above a host window's list (帐套选择, dates, a portfolio): each a
// caption and its control, left to right, a gap between groups, the rest of the row empty.

#include <QWidget>

class QHBoxLayout;
class TqxComboBoxValue;

namespace plat {
class DateTimePicker;
}

namespace fundhost::app {

class FilterBar : public QWidget {
public:
    explicit FilterBar(QWidget *parent);

    // A drop-down list of values under its caption ("帐套选择："), at least minWidth wide
    // (unscaled pixels).
    TqxComboBoxValue *addChoice(const QString &caption, const QString &name, int minWidth);
    // A date under its caption; an empty caption continues the group ("至" between two dates
    // is a caption of the second).
    plat::DateTimePicker *addDate(const QString &caption, const QString &name);

private:
    void addCaption(const QString &caption);
    void add(QWidget *w);

    QHBoxLayout *m_row;
};

} // namespace fundhost::app
