// Date and number texts over any input: the value's text and a display format, read and
// formatted without a crash or undefined behaviour; a decimal's text reads back the same.

#include "fuzz/FuzzSupport.h"
#include "platform/data/DisplayFormat.h"
#include "platform/data/RowsetValueText_p.h"
#include "platform/data/Variant.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // "value\nformat"
    const QByteArray input = fuzz::bytes(data, size);
    // Only the first line break divides the input; later ones stay in the format. 12.5, a line
    // break and 0.00 give the value 12.5 and the format 0.00. Without a break the whole input is
    // the value and the format is empty.
    const qsizetype cut = input.indexOf('\n');
    const QByteArray valueBytes = cut < 0 ? input : input.left(cut);
    const QString value = QString::fromUtf8(valueBytes);
    const QString format = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));

    // Text that is no decimal skips this block. The second reading must match in value and also in
    // text, so a text that shifts between passes is caught even if the values compare equal.
    if (const auto d = plat::Decimal::fromString(value)) {
        const auto again = plat::Decimal::fromString(d->toString());
        if (!again || *again != *d || again->toString() != d->toString())
            fuzz::finding("a decimal's text does not read back", value + u" -> "_qs + d->toString());
        try {
            plat::formatNumber(plat::Variant(*d), format);
        } catch (const plat::DataError &) {
        }
    }
    bool ok = false;
    const double real = value.toDouble(&ok);
    if (ok) {
        plat::plainDouble(real);
        // The second argument comes from the value's length and stays within 0 to 19, so an input
        // repeats exactly: 25 bytes give 5.
        plat::plainDouble(real, int(valueBytes.size() % 20));
        try {
            plat::formatNumber(plat::Variant(real), format);
        } catch (const plat::DataError &) {
        }
        plat::formatDate(real, format);
        plat::fromDayNumber(real);
        plat::Variant::dateTime(real).toString();
    }
    try {
        const double day = plat::Variant(value).toDateTime();
        plat::formatDate(day, format);
        plat::Variant::dateTime(day).toString();
    } catch (const plat::DataError &) {
    }
    for (const auto &v : {plat::Variant(value)}) {
        // The unary plus turns each lambda into a plain function pointer. The braced list needs
        // one common type, and four lambdas would have four.
        for (auto convert : {+[](const plat::Variant &x) { x.toInt64(); }, +[](const plat::Variant &x) { x.toBool(); },
                             +[](const plat::Variant &x) { x.toDouble(); }, +[](const plat::Variant &x) { x.toDecimal(); }}) {
            try {
                convert(v);
            } catch (const plat::DataError &) {
            }
        }
    }

    // The rowset format's value texts, as the reader parses them.
    const std::string_view text(valueBytes.constData(), std::size_t(valueBytes.size()));
    qint64 i = 0;
    quint64 u = 0;
    double x = 0;
    plat::Int128 units = 0;
    QString guid;
    QByteArray bin;
    // These parsers get the undecoded bytes, so malformed UTF-8 reaches them as it came. Apart
    // from the date check below, their results are ignored.
    plat::detail::parseInt(text, i);
    plat::detail::parseUInt(text, u);
    plat::detail::parseReal(text, x);
    for (int scale : {0, 2, 4, 28})
        plat::detail::parseDecimal(text, scale, units);
    // x counts only when the parse succeeded. The bounds lie a little outside the real range,
    // about -693593 to 2958466, and the negated test also reports NaN, which fails both
    // comparisons.
    if (plat::detail::parseDateTime(text, x) && !(x > -700000 && x < 3000000))
        fuzz::finding("a date text beyond the years 1 to 9999", value);
    plat::detail::parseTimePart(text, x);
    plat::detail::parseGuid(text, guid);
    plat::detail::parseHex(text, bin);
    plat::detail::parseBase64(text, bin);
    // The fast readers take a begin and an end pointer; for an empty value the two are equal.
    plat::detail::fastDecimal(text.data(), text.data() + text.size(), 4, units);
    plat::detail::fastInt(text.data(), text.data() + text.size(), i);
    return 0;
}
