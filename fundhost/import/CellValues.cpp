/*
 * Turns a sheet cell into a code, a text, an amount in ten-thousandths or a day number, or answers
 * with a reason in Chinese why it cannot. The readers that return a reason ask unusable first, so
 * a formula without a result or an error value is refused before its text is parsed. Workbook
 * numbers and typed texts then part ways: codes and days take a number through a double, while
 * amounts are built digit by digit with integers in parseDecimal. An out parameter counts only
 * when the returned reason is empty. exactAmountText goes the other way, from ten-thousandths to
 * text.
 */
#include "fundhost/import/CellValues.h"

#include "platform/data/Variant.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace fundhost::importing {

namespace {

using Type = plat::SheetCell::Type;
using plat::Int128;

// parseDecimal scales by this constant, but exactAmountText divides by a literal 10000 and pads to
// four places, so the two have to change together.
constexpr int kScale = 4; // the books keep ten-thousandths
constexpr qint64 kLastDay = 2958465;  // 9999-12-31
constexpr qint64 kFirstSerial = 61;   // 1900-03-01: before it the 1900 system counts a day that never was
constexpr qint64 k1904Offset = 1462;  // days from 1899-12-30 to 1904-01-01

QString quoted(QStringView s)
{
    return QStringLiteral("“%1”").arg(s.left(40));
}

bool isDigit(QChar c)
{
    // ASCII digits alone: QChar::isDigit also accepts full-width digits and those of other
    // scripts, whose code minus '0' is not their value.
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isDigit);
}

// A decimal text as ten-thousandths, read in one pass without a copy: a custodian's file
// has millions of them. Thousands separators only between groups of three digits of the
// whole part; an exponent only where allowed.
QString parseDecimal(QStringView s, bool exponentAllowed, qint64 &units)
{
    const auto notANumber = [s] { return QStringLiteral("不是数字：%1").arg(quoted(s)); };
    const auto outOfRange = [s] { return QStringLiteral("超出账簿的金额范围：%1").arg(quoted(s)); };
    QStringView body = s;
    bool negative = false;
    if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+')) {
        negative = body[0] == u'-';
        body = body.mid(1);
    }
    int exponent = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'e' && body[i] != u'E')
            continue;
        if (!exponentAllowed)
            return QStringLiteral("是科学计数法表示的数字%1：表格程序在列宽放不下时这样保存，原来的位数已经丢失；"
                                  "请把该列设为数值格式后重新保存")
                .arg(quoted(s));
        bool ok = false;
        exponent = body.mid(i + 1).toInt(&ok);
        // toInt fails on an empty exponent, so "1E" is no number. The bound of 40 keeps the shift
        // computed below small, and with it the loop that multiplies by ten.
        if (!ok || exponent > 40 || exponent < -40)
            return notANumber();
        body = body.left(i);
        break;
    }
    // The whole part: its digits, and its grouping checked on the way.
    qsizetype point = body.indexOf(u'.');
    const QStringView whole = point < 0 ? body : body.left(point);
    const QStringView fraction = point < 0 ? QStringView() : body.mid(point + 1);
    int group = -1; // digits since the last comma; -1 before the first one
    qsizetype wholeDigits = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (whole[i] == u',') {
            // The first group has one to three digits and each later one exactly three: ",123" and
            // "1234,567" fail here. The last group has no comma after it, so "1,23" is caught by
            // the check behind the loop.
            if ((group < 0 && (wholeDigits == 0 || wholeDigits > 3)) || (group >= 0 && group != 3))
                return notANumber();
            group = 0;
        } else if (isDigit(whole[i])) {
            ++wholeDigits;
            if (group >= 0)
                ++group;
        } else {
            return notANumber();
        }
    }
    if ((group >= 0 && group != 3) || !std::all_of(fraction.begin(), fraction.end(), isDigit)
        || wholeDigits + fraction.size() == 0)
        return notANumber();
    // units = digits × 10^(scale + exponent - decimals); places beyond the books' four must be zeros.
    const qsizetype shift = kScale + exponent - fraction.size();
    const qsizetype dropped = shift < 0 ? -shift : 0;
    const qsizetype total = wholeDigits + fraction.size();
    Int128 v = 0;
    qsizetype at = 0;
    const auto take = [&](QChar c) {
        const int d = c.unicode() - u'0';
        // Returns 0 to go on, 1 for a dropped digit that is not zero, 2 when the value leaves the
        // range of qint64. Testing after each digit keeps the Int128 itself far from overflowing,
        // however long the text is.
        if (at++ >= total - dropped)
            return d == 0 ? 0 : 1;
        v = v * 10 + d;
        return v > Int128(std::numeric_limits<qint64>::max()) ? 2 : 0;
    };
    for (const QStringView part : {whole, fraction})
        for (QChar c : part)
            if (c != u',')
                if (const int fault = take(c))
                    return fault == 1 ? QStringLiteral("小数位数超过 %1 位：%2").arg(kScale).arg(quoted(s)) : outOfRange();
    for (qsizetype k = 0; k < shift; ++k) {
        v *= 10;
        if (v > Int128(std::numeric_limits<qint64>::max()))
            return outOfRange();
    }
    // The magnitude was held to the largest qint64, so the negated value fits too; the one lower
    // value a qint64 could hold is refused as out of range.
    units = qint64(negative ? -v : v);
    return {};
}

// Significant digits of a number's text: Excel keeps fifteen, and writes up to seventeen.
int significantDigits(QStringView s)
{
    int n = 0;
    bool started = false;
    for (QChar c : s) {
        if (c == u'e' || c == u'E')
            break;
        if (!isDigit(c))
            continue;
        // Leading zeros do not count but later ones do: "0.30000000000000004" has 17 digits,
        // "1500" has 4.
        started = started || c != u'0';
        n += started;
    }
    return n;
}

// A workbook's number at the fifteen significant digits its program works with.
QString workbookNumber(QStringView text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return QStringLiteral("不是数字：%1").arg(quoted(text));
    return {};
}

QString dayFromSerial(double serial, bool date1904, qint64 &day)
{
    if (serial != std::floor(serial))
        return QStringLiteral("日期带有时间（%1）：只能是日期").arg(serial, 0, 'f', 6);
    // A serial of the 1904 system is moved to the 1900 count first, so the limits apply to both
    // alike: serial 0 of a 1904 workbook becomes 1462, which is 1904-01-01.
    const qint64 n = qint64(serial) + (date1904 ? k1904Offset : 0);
    if (n < kFirstSerial || n > kLastDay)
        return QStringLiteral("日期序号 %1 不在 1900-03-01 至 9999-12-31 之间").arg(qint64(serial));
    day = n;
    return {};
}

// "00:00", "00:00:00", "00:00:00.000": midnight and nothing else.
bool isMidnight(QStringView t)
{
    for (QChar c : t)
        if (c != u'0' && c != u':' && c != u'.')
            return false;
    return !t.isEmpty();
}

} // namespace

QString CellValues::unusable(const plat::SheetCell &c)
{
    switch (c.type) {
    case Type::Formula:
        return QStringLiteral("是公式（%1），但文件中没有它的计算结果；请在表格程序中重新计算并保存后再导入")
            .arg(c.text.isEmpty() ? QStringLiteral("共享公式") : c.text.left(60).toString());
    case Type::Error: return QStringLiteral("是错误值 %1").arg(c.text.toString());
    case Type::Boolean: return QStringLiteral("是逻辑值（TRUE/FALSE），不是所需的值");
    default: return {};
    }
}

QString CellValues::code(const plat::SheetCell &c, int maxLength, QStringView &out, QString &scratch) const
{
    if (const QString why = unusable(c); !why.isEmpty())
        return why;
    if (c.type == Type::Empty)
        return QStringLiteral("不能为空");
    if (c.type == Type::Number) {
        double v = 0;
        if (QString why = workbookNumber(c.text, v); !why.isEmpty())
            return why;
        // Below 1e15 a double holds whole numbers exactly, so a cell stored as 6E5 gives the code
        // "600000". Leading zeros are already gone from a numeric cell; codes that differ by them
        // are found later, in ImportBooks.
        if (v != std::floor(v) || std::fabs(v) >= 1e15 || v < 0)
            return QStringLiteral("代码应是文本，而单元格是数值 %1").arg(c.text.toString());
        scratch = QString::number(qint64(v));
        // The result views scratch, so the caller must keep scratch alive and unchanged for as
        // long as it uses the code.
        out = scratch;
        return {};
    }
    out = c.text.trimmed();
    if (out.isEmpty())
        return QStringLiteral("不能为空");
    if (out.size() > maxLength)
        return QStringLiteral("超过 %1 个字符：%2").arg(maxLength).arg(quoted(out));
    // Outer blanks were trimmed, so this finds those inside the code. ASCII is settled by
    // comparing values; other characters need the Unicode tables, which also catch the ideographic
    // space.
    for (QChar ch : out)
        if (ch.unicode() < 0x80 ? ch.unicode() <= u' ' || ch.unicode() == 0x7F
                                : ch.category() == QChar::Other_Control || ch.isSpace())
            return QStringLiteral("代码中不能有空白或控制字符：%1").arg(quoted(out));
    return {};
}

QString CellValues::text(const plat::SheetCell &c, int maxLength, QString &out) const
{
    if (const QString why = unusable(c); !why.isEmpty())
        return why;
    out = c.text.trimmed().toString();
    if (out.isEmpty())
        return QStringLiteral("不能为空");
    if (out.size() > maxLength)
        return QStringLiteral("超过 %1 个字符：%2").arg(maxLength).arg(quoted(out));
    // Unlike in a code, blanks inside are kept, but a tab or a line break within the cell is
    // refused.
    if (std::any_of(out.begin(), out.end(), [](QChar ch) { return ch.category() == QChar::Other_Control; }))
        return QStringLiteral("含有控制字符：%1").arg(quoted(out));
    return {};
}

QString CellValues::amount(const plat::SheetCell &c, bool emptyIsZero, qint64 &units) const
{
    if (const QString why = unusable(c); !why.isEmpty())
        return why;
    const QStringView t = c.text.trimmed();
    if (c.type == Type::Empty || t.isEmpty()) {
        units = 0;
        return emptyIsZero ? QString() : QStringLiteral("不能为空");
    }
    // A number with up to fifteen significant digits is what its program shows; a longer one
    // (a formula's 0.30000000000000004) is taken at fifteen.
    if (c.type == Type::Number && significantDigits(t) > 15) {
        double v = 0;
        if (QString why = workbookNumber(t, v); !why.isEmpty())
            return why;
        // 'g' with 15 turns 0.30000000000000004 into "0.3". It may also write large or tiny values
        // with an exponent, hence the true.
        return parseDecimal(QString::number(v, 'g', 15), true, units);
    }
    return parseDecimal(t, c.type == Type::Number, units);
}

QString CellValues::day(const plat::SheetCell &c, qint64 &dayNumber) const
{
    if (const QString why = unusable(c); !why.isEmpty())
        return why;
    const QStringView t = c.text.trimmed();
    if (c.type == Type::Empty || t.isEmpty())
        return QStringLiteral("不能为空");
    if (c.type == Type::Number) {
        double v = 0;
        if (QString why = workbookNumber(t, v); !why.isEmpty())
            return why;
        return dayFromSerial(v, m_date1904, dayNumber);
    }
    const auto notADate = [t] {
        return QStringLiteral("不是日期：%1（应为 yyyy-mm-dd、yyyy/mm/dd 或 yyyymmdd）").arg(quoted(t));
    };
    qsizetype cut = t.indexOf(u' ');
    if (cut < 0)
        cut = t.indexOf(u'T');
    const QStringView date = cut < 0 ? t : t.left(cut);
    // Programs often store a plain day as "2024-01-05 00:00:00"; that is accepted, while any other
    // time is refused rather than cut off.
    if (cut >= 0 && !isMidnight(t.mid(cut + 1).trimmed()))
        return QStringLiteral("日期带有时间：%1；只能是日期").arg(quoted(t));
    // Digits from `at` up to a separator or the end, at most `most` of them.
    qsizetype at = 0;
    const auto number = [&date, &at](int least, int most, int &out) {
        out = 0;
        const qsizetype from = at;
        while (at < date.size() && isDigit(date[at]) && at - from < most)
            out = out * 10 + (date[at++].unicode() - u'0');
        return at - from >= least;
    };
    int y = 0, m = 0, d = 0;
    const QChar sep = date.contains(u'-') ? u'-' : u'/';
    if (date.contains(sep)) {
        const auto separator = [&] { return at < date.size() && date[at++] == sep; };
        // The calls share the cursor `at` and must run left to right. "2024-1-5" passes;
        // "2024-01/05" fails because one separator has to serve twice, and leftover characters
        // fail the comparison with the size.
        if (!(number(4, 4, y) && separator() && number(1, 2, m) && separator() && number(1, 2, d)) || at != date.size())
            return notADate();
    } else if (date.size() == 8 && allDigits(date)) {
        number(4, 4, y);
        number(2, 2, m);
        number(2, 2, d);
    } else if (date.size() <= 7 && allDigits(date) && cut < 0) {
        // A typed serial such as "45296" is 2024-01-05. The last serial has seven digits, so eight
        // digits can be read as yyyymmdd without confusion.
        return dayFromSerial(double(date.toLongLong()), m_date1904, dayNumber);
    } else {
        return notADate();
    }
    const QDate q(y, m, d);
    // QDate refuses days that do not exist, such as 2024-02-30, which the digit reading lets
    // through.
    if (!q.isValid() || y < 1900)
        return notADate();
    dayNumber = qint64(plat::toDayNumber(q));
    return {};
}

bool CellValues::wholeNumber(const plat::SheetCell &c, qint64 &n)
{
    const QStringView t = c.text.trimmed();
    if (c.type == Type::Number) {
        const double v = t.toDouble();
        if (v != std::floor(v) || std::fabs(v) > 1e9)
            return false;
        n = qint64(v);
        return true;
    }
    // Nine digits at most, so the value fits an int as well. An empty cell has no digits and is
    // therefore no whole number.
    if (!allDigits(t) || t.size() > 9)
        return false;
    n = t.toLongLong();
    return true;
}

QString exactAmountText(qint64 units)
{
    const bool negative = units < 0;
    // Negating as unsigned also works for the lowest qint64, whose magnitude no qint64 can hold.
    const quint64 u = negative ? 0 - quint64(units) : quint64(units);
    QString whole = QString::number(u / 10000);
    // Commas go in from the right, so the positions still to come do not move: "1234567" becomes
    // "1234,567", then "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    QString frac = QStringLiteral("%1").arg(u % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(u'0'))
        frac.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + whole + (frac.isEmpty() ? QString() : u'.' + frac);
}

} // namespace fundhost::importing
