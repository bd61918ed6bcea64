// "Valuation_List": the holdings valuation table (估值表) of an account set's portfolios on a
// day, read from the ledger as of that day (the transfers' legs are booked into it), each
// holding at that day's closing price, with its subtotal and total rows.
//
// The service makes the subtotal and total rows, not the windows: every reader of the
// method (the host's window, its scheduled PDF, fundhost-call) gets the same report, summed
// exactly in the books' integers, and no reader can add up across currencies by mistake.
// Rows come in the report's order: per portfolio (by code) its holdings by investment type,
// currency (CNY first), market and code; after each investment type one subtotal row per
// currency, after each portfolio one per currency, at the end the totals per currency.

#include "fundhost/ValuationMethod.h"

#include "fundhost/Answers.h"
#include "fundhost/OperatorText.h"
#include "fundhost/ParamText.h"

#include <QMap>

#include <limits>
#include <vector>

namespace fundhost {

namespace {

using plat::Int128;

// n / d rounded half away from zero; d is not 0.
Int128 divRound(Int128 n, Int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const Int128 q = n / d, r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        return q + (n < 0 ? -1 : 1);
    return q;
}

bool fitsAmount(Int128 v)
{
    return v >= std::numeric_limits<qint64>::min() && v <= std::numeric_limits<qint64>::max();
}

const QString kHome = QStringLiteral("CNY");

// CNY first, then the others alphabetically: the order of the totals everywhere.
bool currencyBefore(const QString &a, const QString &b)
{
    if ((a == kHome) != (b == kHome))
        return a == kHome;
    return a < b;
}

struct Holding {
    QString code, name, currency;
    int market = 0, type = 0;
    qint64 quantity = 0, cost = 0, value = 0;
    bool priced = false;
    qint64 price = 0;
};

// Amounts summed per currency; a sum outside the books' range is refused.
struct Sums {
    Int128 cost = 0, value = 0;
    int unpriced = 0;
    void add(const Holding &h)
    {
        cost += h.cost;
        value += h.value;
        unpriced += h.priced ? 0 : 1;
    }
    void add(const Sums &o)
    {
        cost += o.cost;
        value += o.value;
        unpriced += o.unpriced;
    }
};
using CurrencySums = std::vector<std::pair<QString, Sums>>; // in currency order

Sums &sumsFor(CurrencySums &all, const QString &currency)
{
    auto it = all.begin();
    while (it != all.end() && currencyBefore(it->first, currency))
        ++it;
    if (it == all.end() || it->first != currency)
        it = all.insert(it, {currency, Sums()});
    return it->second;
}

enum RowKind { Holding_ = 0, TypeSubtotal = 1, PortfolioSubtotal = 2, Total = 3 };

const QString kNoPrice = QStringLiteral("无行情");

class ValuationWriter {
public:
    explicit ValuationWriter(qint64 setId) : m_setId(setId)
    {
        using plat::FieldType;
        plat::FieldInfo percent = field("en_cbzb", FieldType::Numeric);
        percent.precision = 7;
        percent.scale = 2;
        plat::FieldInfo valuePercent = percent;
        valuePercent.name = QStringLiteral("en_szzb");
        m_w = std::make_unique<plat::RowsetXmlWriter>(QList<plat::FieldInfo>{
            field("vc_key", FieldType::Text, 80, false),
            field("l_hjlx", FieldType::Int32, -1, false),
            field("l_zbh", FieldType::Int32, -1, false),
            field("l_ztbh", FieldType::Int32, -1, false),
            field("vc_zhbm", FieldType::Text, 40),
            field("vc_zhmc", FieldType::Text, 60),
            field("vc_zqdm", FieldType::Text, 20),
            field("vc_zqjc", FieldType::Text, 60),
            field("l_sclb", FieldType::Int32),
            field("l_tzlx", FieldType::Int32),
            field("EN_QUANTITY", FieldType::Numeric),
            field("en_dwcb", FieldType::Numeric),
            field("en_ybcb", FieldType::Numeric),
            field("en_sj", FieldType::Numeric),
            field("en_sz", FieldType::Numeric),
            field("en_gzzz", FieldType::Numeric),
            percent,
            valuePercent,
            field("vc_jsbz", FieldType::Text, 10),
            field("vc_tpxx", FieldType::Text, 20),
        });
    }

    // One portfolio's holdings, in the report's order.
    void portfolio(const QString &code, const QString &name, const std::vector<Holding> &rows)
    {
        CurrencySums whole;
        for (const Holding &h : rows)
            sumsFor(whole, h.currency).add(h);
        for (const auto &[currency, s] : whole)
            if (!fitsAmount(s.cost) || !fitsAmount(s.value))
                throw ServiceError(QStringLiteral("组合“%1”的%2金额合计超出范围").arg(code, currency));

        std::size_t i = 0;
        while (i < rows.size()) {
            const int type = rows[i].type;
            ++m_group;
            CurrencySums typeSums;
            for (; i < rows.size() && rows[i].type == type; ++i) {
                holding(code, name, rows[i], whole);
                sumsFor(typeSums, rows[i].currency).add(rows[i]);
            }
            for (const auto &[currency, s] : typeSums)
                subtotal(TypeSubtotal, QStringLiteral("%1/#%2/%3").arg(code).arg(type).arg(currency), code, name,
                         QStringLiteral("小计"), type, currency, s, &sumsFor(whole, currency));
        }
        ++m_group;
        for (const auto &[currency, s] : whole) {
            subtotal(PortfolioSubtotal, QStringLiteral("%1/#/%2").arg(code, currency), code, name,
                     QStringLiteral("组合小计"), -1, currency, s, &s);
            sumsFor(m_totals, currency).add(s);
        }
    }

    QByteArray finish()
    {
        ++m_group;
        for (const auto &[currency, s] : m_totals) {
            if (!fitsAmount(s.cost) || !fitsAmount(s.value))
                throw ServiceError(QStringLiteral("%1金额合计超出范围").arg(currency));
            subtotal(Total, QStringLiteral("#/%1").arg(currency), QString(), QString(), QStringLiteral("合计"), -1,
                     currency, s, nullptr);
        }
        return m_w->finish();
    }

private:
    static plat::Variant percentOf(Int128 part, Int128 whole)
    {
        if (whole == 0)
            return plat::Variant::null();
        return plat::Variant(plat::Decimal(divRound(part * 10000, whole), 2));
    }

    // 估值增值: market value less cost, refused beyond the books' range.
    static plat::Variant gainOf(Int128 value, Int128 cost, const QString &what)
    {
        if (!fitsAmount(value - cost))
            throw ServiceError(QStringLiteral("%1 的估值增值超出范围").arg(what));
        return amount(qint64(value - cost));
    }

    static plat::Variant textOrNull(const QString &s) { return s.isEmpty() ? plat::Variant::null() : plat::Variant(s); }

    void holding(const QString &combi, const QString &combiName, const Holding &h, CurrencySums &whole)
    {
        const Sums &all = sumsFor(whole, h.currency);
        const plat::Variant row[20] = {
            QStringLiteral("%1/%2/%3").arg(combi, h.code).arg(h.market),
            int(Holding_),
            m_group,
            int(m_setId),
            combi,
            combiName,
            h.code,
            h.name,
            h.market,
            h.type,
            amount(h.quantity),
            amount(qint64(divRound(Int128(h.cost) * 10000, h.quantity))),
            amount(h.cost),
            h.priced ? plat::Variant(amount(h.price)) : plat::Variant::null(),
            amount(h.value),
            gainOf(h.value, h.cost, h.code),
            percentOf(h.cost, all.cost),
            percentOf(h.value, all.value),
            h.currency,
            h.priced ? plat::Variant::null() : plat::Variant(kNoPrice),
        };
        m_w->addRow(row, 20);
    }

    // A subtotal or total row; its percentages of `whole` (none for the totals, which
    // span portfolios).
    void subtotal(RowKind kind, const QString &key, const QString &combi, const QString &combiName,
                  const QString &label, int type, const QString &currency, const Sums &s, const Sums *whole)
    {
        const plat::Variant row[20] = {
            key,
            int(kind),
            m_group,
            int(m_setId),
            textOrNull(combi),
            textOrNull(combiName),
            plat::Variant::null(),
            label,
            plat::Variant::null(),
            type < 0 ? plat::Variant::null() : plat::Variant(type),
            plat::Variant::null(),
            plat::Variant::null(),
            amount(qint64(s.cost)),
            plat::Variant::null(),
            amount(qint64(s.value)),
            gainOf(s.value, s.cost, label),
            whole ? percentOf(s.cost, whole->cost) : plat::Variant::null(),
            whole ? percentOf(s.value, whole->value) : plat::Variant::null(),
            currency,
            s.unpriced > 0 ? plat::Variant(QStringLiteral("含无行情 %1 只").arg(s.unpriced)) : plat::Variant::null(),
        };
        m_w->addRow(row, 20);
    }

    qint64 m_setId;
    std::unique_ptr<plat::RowsetXmlWriter> m_w;
    int m_group = 0;
    CurrencySums m_totals;
};

} // namespace

ServiceAnswer ValuationMethod::listValuation(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const QString code = p.text("CombiID").value_or(QString()).trimmed();
    const qint64 day = p.dayNumber("ywrq");
    const AccountSet set = m_session.usableAccountSet(fundId, QStringLiteral("账套"));
    if (!code.isEmpty())
        m_session.requirePortfolio(set, code);

    // Per portfolio and security the latest ledger row at or before the day: the legs of
    // every transfer up to then are booked into it. One statement, so one consistent view.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT c.l_id, c.vc_code, c.vc_name, s.vc_code, s.vc_name, s.l_sclb, s.l_tzlx, s.vc_jsbz, p.en_quantity,"
        " p.en_cost, pr.en_close FROM positions p JOIN portfolios c ON c.l_id = p.l_combi"
        " JOIN securities s ON s.l_id = p.l_security"
        " LEFT JOIN prices pr ON pr.l_security = p.l_security AND pr.l_date = ?"
        " WHERE c.l_fund = ? AND (? = '' OR c.vc_code = ?) AND p.en_quantity <> 0"
        " AND p.l_date = (SELECT MAX(b.l_date) FROM positions b WHERE b.l_combi = p.l_combi"
        " AND b.l_security = p.l_security AND b.l_date <= ?)"
        " ORDER BY c.vc_code, c.l_id, s.l_tzlx, CASE WHEN s.vc_jsbz = 'CNY' THEN 0 ELSE 1 END, s.vc_jsbz,"
        " s.l_sclb, s.vc_code"));
    Database::exec(q, {day, set.id, code, code, day});

    ValuationWriter w(set.id);
    std::vector<Holding> rows;
    qint64 combi = -1;
    QString combiCode, combiName;
    while (q.next()) {
        if (q.value(0).toLongLong() != combi) {
            if (combi >= 0)
                w.portfolio(combiCode, combiName, rows);
            rows.clear();
            combi = q.value(0).toLongLong();
            combiCode = q.value(1).toString();
            combiName = q.value(2).toString();
        }
        Holding h;
        h.code = q.value(3).toString();
        h.name = q.value(4).toString();
        h.market = q.value(5).toInt();
        h.type = q.value(6).toInt();
        h.currency = q.value(7).toString();
        h.quantity = q.value(8).toLongLong();
        h.cost = q.value(9).toLongLong();
        h.priced = !q.value(10).isNull();
        if (h.priced) {
            h.price = q.value(10).toLongLong();
            // As a transfer at market value books it: half away from zero, exactly.
            const Int128 v = divRound(Int128(h.quantity) * h.price, 10000);
            if (!fitsAmount(v))
                throw ServiceError(QStringLiteral("证券 %1 的市值超出范围").arg(h.code));
            h.value = qint64(v);
        } else {
            h.value = h.cost; // no price that day: carried at cost, and marked
        }
        rows.push_back(std::move(h));
    }
    if (combi >= 0)
        w.portfolio(combiCode, combiName, rows);
    return {w.finish(), {}};
}

} // namespace fundhost
