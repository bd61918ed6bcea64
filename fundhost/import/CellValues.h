#pragma once
// A cell's value as the books keep it, or the reason it is none, in Chinese. Nothing is
// guessed: a code is the cell's text (a numeric cell of a workbook only when it is a whole
// number), an amount has at most four decimals and fits the books' range, a day is a date.
//
// Amounts: texts with or without thousands separators ("1,234,567.89"); workbook numbers
// at the fifteen significant digits a spreadsheet program keeps (so 0.1 + 0.2 computed by
// a formula is 0.3). A text in scientific notation is refused: a spreadsheet program writes
// one when the digits no longer fitted its column, and they are lost.
// Days: yyyy-mm-dd, yyyy/mm/dd (months and days of one digit too), yyyymmdd, each with a
// time of midnight at most, and spreadsheet serial numbers (the 1900 system, or 1904 when
// the workbook says so), from 1900-03-01 to 9999-12-31.

#include "platform/sheets/SheetReader.h"

#include <QString>

namespace fundhost::importing {

class CellValues {
public:
    explicit CellValues(bool date1904) : m_date1904(date1904) {}

    // Each returns an empty text when it read the value, else why not.
    // A code: a view of the cell's text, or of `scratch` for a workbook's whole number.
    QString code(const plat::SheetCell &c, int maxLength, QStringView &out, QString &scratch) const;
    QString text(const plat::SheetCell &c, int maxLength, QString &out) const;
    // Ten-thousandths; an empty cell reads as 0 when emptyIsZero.
    QString amount(const plat::SheetCell &c, bool emptyIsZero, qint64 &units) const;
    QString day(const plat::SheetCell &c, qint64 &dayNumber) const;
    // A whole number (a code of a list such as the markets); false when the cell is none.
    static bool wholeNumber(const plat::SheetCell &c, qint64 &n);

    // The reason for a cell that holds no usable value of any kind (a formula without a
    // value, an error value), else empty.
    static QString unusable(const plat::SheetCell &c);

private:
    bool m_date1904;
};

// Ten-thousandths as the operator reads them: "1,234.5", "-0.0001".
QString exactAmountText(qint64 units);

} // namespace fundhost::importing
