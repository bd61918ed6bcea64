/*
 * Turns numbers and day numbers into display text, either by a format string or in a plain default
 * form. A formatted number goes through formatNumber, which picks a section by sign, has render
 * work out the digits that section shows, and has place merge them with the section's literals.
 * Splitting and parsing the format happens in parsedFormat, which keeps the last result per
 * thread, so a run of cells with one format parses it once. Values that do not fit a decimal fall
 * back to plainDouble. digitRunBounds sends sample numbers through the same path to learn how long
 * a digit run can get, while formatDate is a separate scanner that reads its format letter by
 * letter.
 */
#include "platform/data/DisplayFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>

namespace plat {

// ---- numbers ----

QString plainDecimal(const Decimal &d)
{
    QString s = d.toString();
    // Trailing zeros may go only when there is a fraction: with scale 0 the zeros of "100" are
    // part of the value. "2.50" becomes "2.5", and "2.00" becomes "2." and then "2".
    if (d.scale() > 0) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    // A negative sign left on a zero is dropped, so zero has one spelling.
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// The number is printed in scientific form first, then its digits and exponent are laid out again
// as fixed or E text. Infinities and NaN have no digits to lay out and take the Variant's own
// text. The digit count is held to 1..17, as 17 significant digits are enough to tell any two
// doubles apart.
QString plainDouble(double v, int digits)
{
    if (!std::isfinite(v))
        return Variant(v).toString();
    digits = std::clamp(digits, 1, 17);
    if (v == 0)
        return QStringLiteral("0");
    // The platform's general float text: `digits` significant digits without trailing zeros
    // (0.1 + 0.2 reads 0.3), fixed while the integer part has at most `digits` digits and the
    // value is at least 0.00001, else d.dddE[-]x ("1E15", "1.5E-7").
    char buf[64];
    // One digit stands before the point, so digits - 1 after it gives the wanted count. Rounding
    // happens here, before the exponent is read, so a carry is already in it: 9.9996 at 4 digits
    // prints as 1.000e+01 and ends up as "10".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    const std::string_view text(buf, std::size_t(r.ptr - buf)); // "-1.2340e+15"
    const std::size_t e = text.find('e');
    int exponent = 0;
    const char *exp = text.data() + e + 1;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*exp == '+')
        ++exp;
    std::from_chars(exp, text.data() + text.size(), exponent);
    const bool negative = text.front() == '-';
    std::string mantissa; // the significant digits, trailing zeros dropped
    for (const char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            mantissa += c;
    // At least one digit stays, because the branches below read mantissa[0].
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= digits || exponent < -5) {
        out += mantissa[0];
        if (mantissa.size() > 1)
            out += '.' + mantissa.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        // The exponent counts the zeros after the point: 0.05 has exponent -2, which gives one
        // zero and then the 5.
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + mantissa;
    } else {
        const std::size_t whole = std::size_t(exponent) + 1;
        // Zeros dropped from the mantissa are put back when they belong to the integer part: 1200
        // has mantissa "12" and exponent 3, so whole is 4 and two zeros follow.
        if (mantissa.size() <= whole)
            out += mantissa + std::string(whole - mantissa.size(), '0');
        else
            out += mantissa.substr(0, whole) + '.' + mantissa.substr(whole);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

namespace {

// Decimal digits of |units| ("0" for zero).
QString digitsOf(Int128 units)
{
    // Scale 0 makes the text bare digits without a point; callers place the point themselves from
    // the scale.
    return Decimal(units < 0 ? -units : units, 0).toString();
}

struct NumToken {
    enum Kind { Literal, Zero, Hash, Point, Exponent } kind;
    QString text;      // Literal: the text; Exponent: "E" or "e"
    bool expPlus = false;
    // The least number of exponent digits, padded with zeros on the left by place().
    int expDigits = 0;
};

// One section of a number format, as tokens in writing order plus the counts render() needs.
// "#,##0.0#" gives intPlaces 4, intMandatory 1, fracMin 1, fracMax 2 and thousands set.
struct NumSection {
    QList<NumToken> tokens;
    bool thousands = false;
    int intPlaces = 0;     // digit placeholders before the point
    int intMandatory = 0;  // from the first '0' to the point
    int fracMin = 0;       // up to the last '0' after the point
    int fracMax = 0;       // all placeholders after the point
    bool scientific = false;
    // False for a section of literals alone, whose text then stands in place of the number.
    bool hasDigits() const { return intPlaces + fracMax > 0; }
};

// Reads one section from left to right. A comma leaves no token but turns on grouping for the
// whole section, wherever it stands, and a second point is dropped. Characters without a meaning
// become literals, so "%" is shown but does not multiply the value by 100.
NumSection parseNumSection(const QString &s)
{
    NumSection sec;
    auto literal = [&sec](const QString &t) {
        // Neighbouring literals are joined into one token.
        if (!sec.tokens.isEmpty() && sec.tokens.last().kind == NumToken::Literal)
            sec.tokens.last().text += t;
        else
            sec.tokens.append(NumToken{NumToken::Literal, t});
    };
    bool point = false;
    int firstZero = -1;  // index among integer placeholders
    int fracLastZero = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = s.indexOf(c, i + 1);
            // A quote that is not closed takes the rest of the section as literal text.
            const qsizetype stop = end < 0 ? n : end;
            literal(s.mid(i + 1, stop - i - 1));
            i = stop;
        } else if ((c == u'0' || c == u'#') && !sec.scientific) {
            sec.tokens.append(NumToken{c == u'0' ? NumToken::Zero : NumToken::Hash, {}});
            if (point) {
                ++sec.fracMax;
                if (c == u'0')
                    fracLastZero = sec.fracMax;
            } else {
                // The first '0' makes each later integer place mandatory too, even a '#': "0##"
                // has three mandatory digits and "##0" has one.
                if (c == u'0' && firstZero < 0)
                    firstZero = sec.intPlaces;
                ++sec.intPlaces;
            }
        } else if (c == u'.') {
            if (!point && !sec.scientific) {
                point = true;
                sec.tokens.append(NumToken{NumToken::Point, {}});
            }
        } else if (c == u',') {
            // An E counts as an exponent only with a sign right after it; otherwise it falls
            // through to the literals.
            sec.thousands = true;
        } else if ((c == u'E' || c == u'e') && !sec.scientific && i + 1 < n
                   && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            NumToken t{NumToken::Exponent, QString(c)};
            t.expPlus = s[i + 1] == u'+';
            i += 2;
            while (i < n && s[i] == u'0') {
                ++t.expDigits;
                ++i;
            }
            // The loop above stopped on the first character after the exponent's zeros; stepping
            // back lets the for loop's own increment land on it.
            --i;
            sec.tokens.append(t);
            sec.scientific = true;
        } else {
            literal(QString(c));
        }
    }
    sec.intMandatory = firstZero < 0 ? 0 : sec.intPlaces - firstZero;
    sec.fracMin = fracLastZero;
    return sec;
}

// The digits a section shows for an absolute value.
struct Rendered {
    QString intDigits;  // without grouping; "" when the section shows no integer digit
    QString fracDigits; // already trimmed to what is shown
    int exponent = 0;
    bool zero = true;   // the shown value is zero
};

// Takes a value without its sign and rounds it to the places of the section. The zero flag
// describes the rounded result for a fixed format, so 0.001 under "0.00" counts as zero. That is
// how formatNumber knows to drop a minus or switch to the zero section.
Rendered render(const NumSection &sec, const Decimal &absValue)
{
    Rendered r;
    const int fracMax = std::min(sec.fracMax, Decimal::MaxScale);
    if (sec.scientific) {
        QString digits = digitsOf(absValue.units());
        // The power of ten of the first digit: 0.0123 has units 123 and scale 4, so 3 - 1 - 4
        // gives -2.
        int exp0 = int(digits.size()) - 1 - absValue.scale();
        // Drop leading zeros of a fraction: 0.0123 -> 123, exponent of its first digit.
        qsizetype lead = 0;
        while (lead + 1 < digits.size() && digits[lead] == u'0')
            ++lead;
        digits = digits.mid(lead);
        exp0 -= int(lead);
        const bool isZero = digits == u"0";
        if (isZero)
            exp0 = 0;
        // The mantissa has at least one integer digit, even for a format such as ".00E+0".
        const int intDigits = std::max(1, sec.intPlaces);
        const int keep = intDigits + fracMax;
        if (digits.size() > keep) {
            // Half away from zero on the digit string.
            const bool up = digits[keep] >= u'5';
            digits.truncate(keep);
            if (up) {
                int i = keep - 1;
                while (i >= 0 && digits[i] == u'9') {
                    digits[i] = u'0';
                    --i;
                }
                // The digits were all nines: 9996 kept to three digits becomes "000", then "1000",
                // then "100", and the exponent grows by one to make up for the digit cut off.
                if (i < 0) {
                    digits.prepend(u'1');
                    digits.chop(1);
                    ++exp0;
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                }
            }
        }
        // Short numbers are filled up so that both parts below have their full length; zeros
        // beyond fracMin are trimmed at the end.
        while (digits.size() < keep)
            digits += u'0';
        // With several integer places the exponent shrinks to match: 12345 under "##0.0E+0" keeps
        // 1235 with first-digit exponent 4, and shows 123.5E+2.
        r.exponent = isZero ? 0 : exp0 - (intDigits - 1);
        r.intDigits = digits.left(intDigits);
        r.fracDigits = digits.mid(intDigits);
        r.zero = isZero;
    } else {
        const Decimal rounded = absValue.rescaled(fracMax);
        const QString all = digitsOf(rounded.units());
        // How many digits stand before the point. It is negative when the fraction starts with
        // zeros: 0.05 at two places has the single digit "5", so split is -1 and one zero is put
        // in front to give "05".
        const qsizetype split = all.size() - fracMax;
        QString intPart = split > 0 ? all.left(split) : QString();
        QString frac = split >= 0 ? all.mid(split) : QString(-split, u'0') + all;
        // A lone zero is not a digit to show unless the format asks for it: "0" brings it back
        // through intMandatory just below, while "#" shows zero as empty text.
        if (intPart == u"0")
            intPart.clear();
        r.zero = rounded.units() == 0;
        while (intPart.size() < sec.intMandatory)
            intPart.prepend(u'0');
        r.intDigits = intPart;
        r.fracDigits = frac;
    }
    // Places written as '#' after the last '0' lose their trailing zeros: 1.5 under "0.0##" goes
    // from "500" to "5".
    while (r.fracDigits.size() > sec.fracMin && r.fracDigits.endsWith(u'0'))
        r.fracDigits.chop(1);
    return r;
}

// Walks the tokens in order and fills the digits in between the literals, so "00-00" shows 1234 as
// "12-34". The sign is left to formatNumber.
QString place(const NumSection &sec, const Rendered &r)
{
    QString out;
    // Room for the digits, a separator per three, the point and the literals (one allocation).
    out.reserve(r.intDigits.size() * 4 / 3 + r.fracDigits.size() + 24);
    const QString &intDigits = r.intDigits;
    const int len = int(intDigits.size());
    int intPlace = 0; // placeholders seen before the point
    int fracPlace = 0;
    bool afterPoint = false;
    auto emitIntDigit = [&](int i) {
        out += intDigits[i];
        // A separator follows a digit when a multiple of three digits is still to come.
        const int remaining = len - 1 - i;
        if (sec.thousands && remaining > 0 && remaining % 3 == 0 && !sec.scientific)
            out += u',';
    };
    for (const NumToken &t : sec.tokens) {
        switch (t.kind) {
        case NumToken::Literal: out += t.text; break;
        case NumToken::Zero:
        case NumToken::Hash:
            if (!afterPoint) {
                // Digits are placed from the right; the first placeholder takes the rest.
                const int j = intPlace++;
                // With "#,##0" and 12345, len is 5 and there are 4 places, so the first place has
                // index 1 and writes digits 0 and 1, and the others write one each: "12,345". For
                // the value 7 the index is negative until the last place, and the earlier ones
                // write nothing.
                const int first = len - sec.intPlaces + j; // digit index for this place
                if (j == 0) {
                    for (int i = 0; i <= first && i < len; ++i)
                        emitIntDigit(i);
                } else if (first >= 0) {
                    emitIntDigit(first);
                }
            } else {
                if (fracPlace < r.fracDigits.size())
                    out += r.fracDigits[fracPlace];
                ++fracPlace;
            }
            break;
        case NumToken::Point:
            // ".00" has no integer placeholder: the integer digits still show.
            if (sec.intPlaces == 0)
                for (int i = 0; i < len; ++i)
                    emitIntDigit(i);
            afterPoint = true;
            // Without fraction digits the point is left out, so 2 under "0.##" reads "2".
            if (!r.fracDigits.isEmpty())
                out += u'.';
            break;
        case NumToken::Exponent: {
            out += t.text;
            if (r.exponent < 0)
                out += u'-';
            else if (t.expPlus)
                out += u'+';
            QString e = QString::number(std::abs(r.exponent));
            while (e.size() < t.expDigits)
                e.prepend(u'0');
            out += e;
            afterPoint = true; // placeholders after the exponent are its digits, already shown
            fracPlace = int(r.fracDigits.size());
            break;
        }
        }
    }
    return out;
}

// A number format split into its sections, each parsed. A column formats every cell with
// the same format, so the last one parsed is kept (one per thread).
struct ParsedFormat {
    QString format;
    QStringList sections;
    QList<NumSection> parsed;
};

// The reference points at per-thread storage and holds until this thread asks for another format;
// use it before such a call.
const ParsedFormat &parsedFormat(const QString &format)
{
    thread_local ParsedFormat last;
    thread_local bool valid = false;
    if (!valid || last.format != format) {
        // Cleared before the rebuild, so that an exception halfway leaves the entry marked for
        // parsing again instead of pairing a new format with old sections.
        valid = false;
        last.format = format;
        last.sections = formatSections(format);
        last.parsed.clear();
        for (const QString &section : last.sections)
            last.parsed.append(parseNumSection(section));
        valid = true;
    }
    return last;
}

} // namespace

// Splits at semicolons outside quotes and keeps the quotes in the pieces, as parseNumSection still
// needs them. There is at least one section, even for an empty format, so index 0 exists for
// formatNumber.
QStringList formatSections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Section 0 serves positive numbers and whatever has no section of its own, section 1 negatives
// and section 2 zero. A negative shown by section 0 gets a minus in front; section 1 brings its
// own marks, so "0;(0)" shows -5 as "(5)".
QString formatNumber(const Variant &v, const QString &format)
{
    Decimal d;
    try {
        d = v.toDecimal();
    } catch (const DataError &) {
        // Beyond what a decimal holds (1e300, NaN): the plain form is the best we can do.
        return plainDouble(v.toDouble());
    }
    const ParsedFormat &parsed = parsedFormat(format);
    const QStringList &sections = parsed.sections;
    // An empty section counts as absent: "0.00;;" formats negatives and zero with the first
    // section.
    auto has = [&sections](int i) { return sections.size() > i && !sections[i].isEmpty(); };
    const int sign = d.units() < 0 ? -1 : (d.units() > 0 ? 1 : 0);
    const Decimal absValue(d.units() < 0 ? -d.units() : d.units(), d.scale());

    // Gives the text of one section and whether it shows zero. A section without digit places
    // reports the value itself, so a nonzero number shown as plain text is not taken for one that
    // rounded to zero.
    auto run = [&](int index, const Decimal &value, bool minus) {
        const NumSection &sec = parsed.parsed[index];
        if (!sec.hasDigits())
            return std::pair<QString, bool>(sections[index].isEmpty() ? QString() : place(sec, Rendered{}), value.units() == 0);
        try {
            const Rendered r = render(sec, value);
            QString text = place(sec, r);
            // No minus in front of a number that rounded to zero: -0.001 under "0.00" reads
            // "0.00".
            if (minus && !r.zero)
                text.prepend(u'-');
            return std::pair<QString, bool>(text, r.zero);
        } catch (const DataError &) {
            // Too many decimals for the value's size: fall back to doubles.
            return std::pair<QString, bool>(plainDouble(v.toDouble()), false);
        }
    };

    int index = 0;
    bool minus = false;
    if (sign < 0 && has(1))
        index = 1;
    else if (sign < 0)
        minus = true;
    else if (sign == 0 && has(2))
        index = 2;
    auto [text, shownZero] = run(index, absValue, minus);
    // For -0.001, "0.00;(0.00);-" first gives "(0.00)" and then switches to "-". Without the third
    // section it goes back to the first and reads "0.00", with no brackets around a zero.
    if (shownZero && sign != 0) {
        // Rounded to zero: the zero section when there is one, else zero without a sign.
        if (has(2))
            text = run(2, Decimal(), false).first;
        else if (index == 1)
            text = run(0, Decimal(), false).first;
    }
    return text;
}

// Counts ASCII digits only, and anything else ends a run, separators and the point included:
// "1,234.56" gives 3.
int longestDigitRun(QStringView text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c >= u'0' && c <= u'9' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Entry k is the bound for values below 10^k. Each one includes all shorter lengths, so the list
// does not decrease. It ends early, with fewer than maxIntegerDigits + 1 entries, once integer and
// fraction digits together would pass MaxDigits. An exponent format gives an empty list.
QList<int> digitRunBounds(const QString &format, int fractionDigits, int maxIntegerDigits)
{
    if (!format.isEmpty()) {
        for (const NumSection &sec : parsedFormat(format).parsed)
            if (sec.scientific)
                return {};
    }
    // Where a number's digits go depends on how many there are, not on what they are:
    // numbers of ones (which never round up) stand for every number of their length,
    // a length more standing for those that round up to it.
    constexpr int MaxDigits = 38;
    fractionDigits = std::clamp(fractionDigits, 0, Decimal::MaxScale);
    auto longestOf = [&format](const Decimal &d) {
        // Both plain spellings count, with and without trailing zeros, since a run may lie in
        // either.
        int longest = std::max(longestDigitRun(plainDecimal(d)), longestDigitRun(d.toString()));
        if (!format.isEmpty()) {
            QString shown;
            try {
                shown = formatNumber(Variant(d), format);
            } catch (const DataError &) {
            }
            longest = std::max(longest, longestDigitRun(shown));
        }
        return longest;
    };
    // Zero is measured first, as it may have a section of its own.
    int longest = longestOf(Decimal());
    QList<int> bounds;
    for (int length = 0; length <= maxIntegerDigits + 1 && length + fractionDigits <= MaxDigits; ++length) {
        for (int decimals = 0; decimals <= fractionDigits; ++decimals) {
            Int128 ones = 0;
            for (int i = 0; i < length + decimals; ++i)
                ones = ones * 10 + 1;
            // Both signs are tried because the negative section can group or pad its digits
            // differently.
            for (const Int128 units : {ones, -ones})
                longest = std::max(longest, longestOf(Decimal(units, decimals)));
        }
        // Below 10^k: lengths up to k, and k + 1 for what rounds up to 10^k.
        if (length > 0)
            bounds.append(longest);
    }
    return bounds;
}

// ---- dates ----

namespace {

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

// Copies the format to the output, replacing each run of a known letter, in either case, by a part
// of the date or time. Names of months and days come from the C locale, so the user's language
// does not change them.
QString formatDate(double day, const QString &format)
{
    const QDateTime dt = fromDayNumber(day);
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QLocale c = QLocale::c();
    const QString lower = format.toLower();
    // Looked up before the scan because the marker usually stands after the hour it changes: 13:05
    // under "hh:nn am/pm" reads "01:05 pm".
    const bool twelveHour = lower.contains(u"am/pm") || lower.contains(u"a/p") || lower.contains(u"ampm");
    auto hour = [&]() {
        int h = time.hour();
        if (twelveHour) {
            h %= 12;
            // Midnight and noon both leave 0 after the modulo and are shown as 12.
            if (h == 0)
                h = 12;
        }
        return h;
    };
    QString out;
    // Tells minutes from months for the letter m. Separators and quoted text leave it set, so in
    // "hh:mm" the colon does not break the link; the other date and time letters clear it.
    bool lastWasHour = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = format[i];
        const QChar lc = ch.toLower();
        qsizetype run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            // For an unclosed quote this goes past the end, which ends the loop.
            i = stop + 1;
            continue;
        }
        if (lc == u'a') {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                const QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
                // The case of the marker's first letter decides the case of the output; the "ampm"
                // form below gives capitals either way.
                out += rest[0].isUpper() ? t.toUpper() : t;
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                const QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
                out += rest[0].isUpper() ? t.toUpper() : t;
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            continue;
        }
        bool consumed = true;
        switch (lc.unicode()) {
        case u'y':
            // One or two letters give the year within its century, three or more the full year:
            // 2024 is "24" or "2024".
            out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            lastWasHour = false;
            break;
        case u'm':
            // Three or more letters mean the month name even right after an hour.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += twoDigits(date.month());
            } else if (run == 3) {
                out += c.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += c.monthName(date.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            break;
        case u'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += c.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += c.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += date.toString(QStringLiteral("yyyy-MM-dd"));
            lastWasHour = false;
            break;
        case u'h':
            out += run == 1 ? QString::number(hour()) : twoDigits(hour());
            lastWasHour = true;
            break;
        case u'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            lastWasHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            lastWasHour = false;
            break;
        case u'z':
            // Padding starts at three letters: 7 milliseconds read "007" under "zzz" and "7" under
            // "z".
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            lastWasHour = false;
            break;
        case u't':
            // This short form stays on the 24-hour clock even when the format has an am/pm marker,
            // as it does not go through hour().
            out += time.toString(run == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
            lastWasHour = false;
            break;
        case u'c':
            out += date.toString(QStringLiteral("yyyy-MM-dd"));
            // The time is added only when it is not midnight, so a pure date shows no zeros behind
            // it.
            if (time != QTime(0, 0))
                out += u' ' + time.toString(QStringLiteral("hh:mm:ss"));
            lastWasHour = false;
            break;
        default:
            consumed = false;
            break;
        }
        if (consumed) {
            i += run; // a letter's whole run is one token, as on the platform
        } else {
            out += ch;
            // One character at a time, and lastWasHour is left alone.
            ++i;
        }
    }
    return out;
}

} // namespace plat
