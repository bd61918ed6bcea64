// The record set's filter and sort texts over any input: they apply or give a DataError,
// never crash; an applied filter selects the same rows in parentheses and ANDed with itself.

#include "fuzz/FuzzSupport.h"
#include "platform/data/Recordset.h"

#include <vector>

namespace {

// The rows pair ordinary values with nulls and extremes. The first fills all nine columns, and the
// other three leave gaps, so a criterion meets both values and nulls. 99999999999999.9999 fills
// the 18 digits and 4 decimals declared for en_sl, and it's puts a quote inside a text.
plat::RecordsetPtr makeRecordset()
{
    using plat::FieldType;
    using plat::Variant;
    auto rs = plat::Recordset::create({{u"l_id"_qs, FieldType::Int32},
                                       {u"en_sl"_qs, FieldType::Decimal, 18, 4},
                                       {u"en_jg"_qs, FieldType::Double},
                                       {u"d_ywrq"_qs, FieldType::DateTime},
                                       {u"vc_zqmc"_qs, FieldType::Text},
                                       {u"c_flag"_qs, FieldType::Boolean},
                                       {u"u8"_qs, FieldType::UInt64},
                                       {u"bin"_qs, FieldType::Binary},
                                       {u"g"_qs, FieldType::Guid}});
    const Variant n = Variant::null();
    rs->appendRow({1, *plat::Decimal::fromString(u"12.5"), 0.1, Variant::dateTime(45293.5), u"浦发银行"_qs, true, 7,
                   Variant::binary("ab"), u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_qs});
    rs->appendRow({2, n, -1e300, Variant::dateTime(-700.25), u"it's"_qs, false, n, n, n});
    rs->appendRow({n, *plat::Decimal::fromString(u"-0.0001"), n, n, QString(), n, n, Variant::binary({}), n});
    rs->appendRow({qint64(INT32_MAX), *plat::Decimal::fromString(u"99999999999999.9999"), 1e-300, n, u"ZH101"_qs, true, 0, n, n});
    return rs;
}

// Leaves the filter set on rs, so the caller has to clear it. Rows are identified by bookmark, in
// the order visited, so two results are equal only with the same rows in the same order. A
// DataError passes through to the caller.
std::vector<plat::Bookmark> rowsWith(plat::Recordset &rs, const QString &filter)
{
    rs.setFilter(filter);
    std::vector<plat::Bookmark> rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows.push_back(rs.bookmark());
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and kept for the run. A filter or sort left behind would therefore
    // act on the next input and make findings hard to repeat.
    static const plat::RecordsetPtr rs = makeRecordset();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    std::vector<plat::Bookmark> rows;
    try {
        rows = rowsWith(*rs, text);
    } catch (const plat::DataError &) {
        // Text refused as a filter gets a second use as a sort, with no filter set. A refusal here
        // is an accepted outcome too.
        rs->setFilter({});
        try {
            rs->setSort(text);
            rs->clone()->recordCount();
            rs->setSort({});
        } catch (const plat::DataError &) {
        }
        return 0;
    }
    // Blank text is left out because wrapping it would give empty parentheses, which hold no
    // criterion.
    if (!text.trimmed().isEmpty()) {
        try {
            if (rowsWith(*rs, u'(' + text + u')') != rows)
                fuzz::finding("parentheses change the rows", text);
            // Each copy needs its own parentheses: a OR b joined bare would read a OR b AND a OR
            // b, where AND binds first.
            if (rowsWith(*rs, u'(' + text + u") AND ("_qs + text + u')') != rows)
                fuzz::finding("a criterion ANDed with itself changes the rows", text);
        } catch (const plat::DataError &e) {
            // The text was already accepted on its own, so here a DataError is a finding and not a
            // normal refusal.
            fuzz::finding("a criterion in parentheses is refused", text + u'\n' + e.message());
        }
    }
    rs->setFilter({});
    return 0;
}
