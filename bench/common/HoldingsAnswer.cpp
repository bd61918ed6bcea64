/*
 * Builds a synthetic holdings list as rowset XML from a seeded random generator, for benchmarks to
 * load. The field list fixes the column order, and each row is a plain value list matched to it by
 * position, so the two must change together. Rows go straight to the XML writer in drawn order;
 * for code order they are first collected, sorted and then written.
 */
#include "bench/common/HoldingsAnswer.h"

#include "platform/data/RowsetXml.h"

#include <algorithm>
#include <random>

namespace bench {

using plat::Decimal;
using plat::FieldInfo;
using plat::FieldType;
using plat::Variant;

QList<FieldInfo> holdingsFields()
{
    auto amount = [](const char16_t *name) { return FieldInfo{QString::fromUtf16(name), FieldType::Decimal, 18, 4}; };
    auto text = [](const char16_t *name, int length) {
        return FieldInfo{QString::fromUtf16(name), FieldType::Text, 0, 0, length};
    };
    QList<FieldInfo> f = {
        {u"l_id"_qs, FieldType::Int32},
        {u"l_ztbh"_qs, FieldType::Int32},
        text(u"vc_fund_code", 16),
        text(u"vc_zhbm", 32),
        text(u"d_ywrq", 10),
        text(u"vc_zqdm", 16),
        text(u"vc_zqjc", 40),
        {u"l_sclb"_qs, FieldType::Int32},
        {u"l_tzlx"_qs, FieldType::Int32},
        amount(u"en_ybcb"),
        amount(u"EN_QUANTITY"),
        text(u"vc_sx", 8),
        amount(u"en_yblx"),
        amount(u"en_ybzyj"),
        amount(u"en_ybgzzz"),
        text(u"vc_jsbz", 8),
        text(u"c_finish", 1),
    };
    // makeHoldingsAnswer fills l_id with i + 1 in each row, so this column can rule out Null.
    f[0].maybeNull = false;
    return f;
}

QByteArray makeHoldingsAnswer(int rows, quint32 seed, RowOrder order)
{
    // Rows index this table with security % 20, so that divisor must follow the number of names.
    static const char16_t *const names[] = {
        u"浦发银行", u"平安银行", u"万科Ａ", u"招商银行", u"中国平安", u"贵州茅台", u"五粮液", u"格力电器",
        u"美的集团", u"中信证券", u"工商银行", u"建设银行", u"中国石化", u"长江电力", u"海康威视", u"国债2401",
        u"国开1803", u"宁德时代", u"比亚迪", u"隆基绿能",
    };
    static const char16_t *const currencies[] = {u"CNY", u"USD", u"HKD"};
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    // Draws whole and fractional parts separately and joins them as ten-thousandths: 12 and 3456
    // give 123456 units, which is 12.3456 at scale 4, the scale the amount fields declare.
    auto amount = [&rng](qint64 maxWhole) {
        const qint64 units = qint64(rng() % quint64(maxWhole)) * 10000 + qint64(rng() % 10000);
        return Variant(Decimal(units, 4));
    };

    plat::RowsetXmlWriter writer(holdingsFields());
    QList<QList<Variant>> byCode; // only for the code order: the rows kept until sorted
    QList<Variant> row;
    for (int i = 0; i < rows; ++i) {
        const int security = pick(5000);
        const int market = 1 + pick(4);
        // A braced list is evaluated left to right, so the draws follow the column order; adding
        // or moving a draw changes the values after it. Security 4321 on market 1 gets code
        // 604321, on other markets 004321, and the name at index 1 with suffix 216.
        row = {
            i + 1,
            1 + pick(30),
            QStringLiteral("%1").arg(1 + pick(200), 6, 10, QLatin1Char('0')),
            QStringLiteral("ZH%1").arg(1 + pick(500), 4, 10, QLatin1Char('0')),
            u"2024-01-02"_qs,
            QStringLiteral("%1").arg((market == 1 ? 600000 : 0) + security, 6, 10, QLatin1Char('0')),
            QString::fromUtf16(names[security % 20]) + QString::number(security / 20),
            market,
            1 + pick(4),
            amount(100000000),
            amount(10000000),
            QString::number(pick(3)),
            pick(4) == 0 ? Variant::null() : amount(100000),
            amount(10000),
            amount(1000000),
            QString::fromUtf16(currencies[pick(10) == 0 ? 1 + pick(2) : 0]),
            QString::number(pick(2)),
        };
        if (order == RowOrder::ByCode)
            byCode.append(row);
        else
            writer.addRow(row);
    }
    // Index 5 is vc_zqdm. Its codes are padded to six digits, so text order equals numeric order.
    // In drawn order the list is empty and nothing happens here.
    std::stable_sort(byCode.begin(), byCode.end(),
                     [](const QList<Variant> &a, const QList<Variant> &b) { return a[5].toString() < b[5].toString(); });
    for (const QList<Variant> &r : byCode)
        writer.addRow(r);
    return writer.finish();
}

} // namespace bench
