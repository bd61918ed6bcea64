// The holdings valuation table, checked against the ledger read independently: what a
// portfolio holds after a transfer, a security without a closing price, and subtotals and
// totals that add up per currency and never across currencies. Each case on SQLite and on
// PostgreSQL.

#include "FundhostFixture.h"

#include <QSqlQuery>

#include <map>

namespace {

const QString kValuation = QStringLiteral("Valuation_List");

QString valuationParam(int fund, const QString &combi, qint64 day)
{
    return QStringLiteral("<Param FundID=\"%1\" CombiID=\"%2\" ywrq=\"%3\" />").arg(fund).arg(combi).arg(day);
}

using plat::Decimal;

// One row of the answer.
struct Row {
    int kind = 0; // l_hjlx
    QString combi, code, label, currency, note;
    int market = 0, type = 0;
    Decimal quantity, unitCost, cost, price, value, gain, costShare, valueShare;
    bool priced = false;
};

std::vector<Row> rowsOfValuation(const plat::RecordsetPtr &rs)
{
    std::vector<Row> out;
    if (!rs)
        return out;
    auto dec = [&](int p, const char16_t *f) { return rs->valueAt(p, rs->fieldIndex(QString::fromUtf16(f))).toDecimal(); };
    auto text = [&](int p, const char16_t *f) { return rs->valueAt(p, rs->fieldIndex(QString::fromUtf16(f))).toString(); };
    for (int p = 1; p <= rs->recordCount(); ++p) {
        Row r;
        r.kind = text(p, u"l_hjlx").toInt();
        r.combi = text(p, u"vc_zhbm");
        r.code = text(p, u"vc_zqdm");
        r.label = text(p, u"vc_zqjc");
        r.currency = text(p, u"vc_jsbz");
        r.note = text(p, u"vc_tpxx");
        r.market = text(p, u"l_sclb").toInt();
        r.type = text(p, u"l_tzlx").toInt();
        r.quantity = dec(p, u"EN_QUANTITY");
        r.unitCost = dec(p, u"en_dwcb");
        r.cost = dec(p, u"en_ybcb");
        r.priced = !rs->valueAt(p, rs->fieldIndex(u"en_sj"_qs)).isNullOrEmpty();
        r.price = dec(p, u"en_sj");
        r.value = dec(p, u"en_sz");
        r.gain = dec(p, u"en_gzzz");
        r.costShare = dec(p, u"en_cbzb");
        r.valueShare = dec(p, u"en_szzb");
        out.push_back(r);
    }
    return out;
}

Decimal units(qint64 v) { return Decimal(v, 4); }

} // namespace

class ValuationTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    std::vector<Row> valuation(int fund, const QString &combi, qint64 d)
    {
        const CallResult r = call(kValuation, valuationParam(fund, combi, d));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return rowsOfValuation(r.rs);
    }

    // Per security code the quantity and cost the portfolio's ledger holds on the day.
    std::map<QString, std::pair<qint64, qint64>> ledgerOf(int fund, const QString &combi, qint64 d) const
    {
        QSqlQuery q(m_svc->database().connection());
        EXPECT_TRUE(q.prepare(QStringLiteral(
            "SELECT s.vc_code, p.en_quantity, p.en_cost FROM positions p JOIN securities s ON s.l_id = p.l_security"
            " WHERE p.l_combi = ? AND p.l_date = (SELECT MAX(b.l_date) FROM positions b WHERE b.l_combi = p.l_combi"
            " AND b.l_security = p.l_security AND b.l_date <= ?) AND p.en_quantity <> 0")));
        q.addBindValue(combiId(fund, combi));
        q.addBindValue(d);
        EXPECT_TRUE(q.exec());
        std::map<QString, std::pair<qint64, qint64>> out;
        while (q.next())
            out[q.value(0).toString()] = {q.value(1).toLongLong(), q.value(2).toLongLong()};
        return out;
    }

    static std::map<QString, std::pair<Decimal, Decimal>> holdingsOf(const std::vector<Row> &rows)
    {
        std::map<QString, std::pair<Decimal, Decimal>> out;
        for (const Row &r : rows)
            if (r.kind == 0)
                out[r.code] = {r.quantity, r.cost};
        return out;
    }
    static std::map<QString, std::pair<Decimal, Decimal>> asDecimals(const std::map<QString, std::pair<qint64, qint64>> &m)
    {
        std::map<QString, std::pair<Decimal, Decimal>> out;
        for (const auto &[code, qc] : m)
            out[code] = {units(qc.first), units(qc.second)};
        return out;
    }
};

TEST_P(ValuationTest, APortfolioAfterATransferValuesWhatItHolds)
{
    // Given ZH101 of account set 1 transferred at market value into account set 2 on the day,
    const qint64 d = day();
    const auto before = ledgerOf(1, QStringLiteral("ZH101"), d);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const CallResult t = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 1, d));
    ASSERT_EQ(t.status, 0) << t.text.toStdString();

    // the giving portfolio values nothing of it from the day on, but the day before as it was,
    for (const Row &r : valuation(1, QStringLiteral("ZH101"), d))
        EXPECT_NE(r.kind, 0) << r.code.toStdString();
    EXPECT_EQ(holdingsOf(valuation(1, QStringLiteral("ZH101"), d - 1)), asDecimals(ledgerOf(1, QStringLiteral("ZH101"), d - 1)));

    // and the receiving one values what its ledger holds: the quantities given, at the
    // transferred value as its cost, priced at the day's close.
    const std::vector<Row> received = valuation(2, QStringLiteral("ZH101"), d);
    const auto ledger = ledgerOf(2, QStringLiteral("ZH101"), d);
    EXPECT_EQ(holdingsOf(received), asDecimals(ledger));
    ASSERT_EQ(ledger.size(), before.size());
    for (const auto &[code, qc] : before)
        EXPECT_EQ(ledger.at(code).first, qc.first) << code.toStdString();
    for (const Row &r : received) {
        if (r.kind != 0)
            continue;
        ASSERT_TRUE(r.priced) << r.code.toStdString();
        EXPECT_EQ(r.value, (r.quantity * r.price).rescaled(4)) << r.code.toStdString();
        EXPECT_EQ(r.value, r.cost) << "booked at that day's market value: " << r.code.toStdString();
        EXPECT_EQ(r.gain, Decimal(0, 4));
    }
    // The whole of the receiving portfolio is the transfer's total.
    const qint64 transferred = scalar(QStringLiteral("SELECT en_value FROM transfers")).toLongLong();
    const auto subtotal = std::find_if(received.begin(), received.end(), [](const Row &r) { return r.kind == 2; });
    ASSERT_NE(subtotal, received.end());
    EXPECT_EQ(subtotal->cost, units(transferred));
}

TEST_P(ValuationTest, ASecurityWithoutAPriceIsMarkedAndCarriedAtCost)
{
    // ZH302 holds three securities that were never priced.
    const std::vector<Row> rows = valuation(3, QStringLiteral("ZH302"), day());
    int unpriced = 0;
    for (const Row &r : rows) {
        if (r.kind != 0)
            continue;
        const bool never = r.code.startsWith(QStringLiteral("2690"));
        EXPECT_EQ(r.priced, !never) << r.code.toStdString();
        if (never) {
            ++unpriced;
            EXPECT_EQ(r.note, QStringLiteral("无行情"));
            EXPECT_EQ(r.value, r.cost);
            EXPECT_EQ(r.gain, Decimal(0, 4));
        } else {
            EXPECT_EQ(r.note, QString());
            EXPECT_EQ(r.value, (r.quantity * r.price).rescaled(4));
            EXPECT_EQ(r.gain, r.value - r.cost);
        }
        // 单位成本 to four places, half away from zero.
        const plat::Int128 exact = r.cost.units() * 10000;
        const plat::Int128 q = r.quantity.units();
        plat::Int128 unit = exact / q;
        if (2 * (exact % q) >= q)
            ++unit;
        EXPECT_EQ(r.unitCost, Decimal(unit, 4)) << r.code.toStdString();
    }
    EXPECT_EQ(unpriced, 3);
    // A price missing on the day only (suspended) is marked the same way.
    const qint64 d = day();
    execSql(QStringLiteral("DELETE FROM prices WHERE l_date = ? AND l_security = (SELECT s.l_id FROM securities s"
                           " WHERE s.vc_code = ?)"),
            {d, rows.front().code});
    const std::vector<Row> again = valuation(3, QStringLiteral("ZH302"), d);
    EXPECT_EQ(again.front().note, QStringLiteral("无行情"));
    EXPECT_EQ(again.front().value, again.front().cost);
}

TEST_P(ValuationTest, SubtotalsAndTotalsAreTheSumsPerCurrency)
{
    // Given account set 1 with some of its securities settled in HKD and in USD,
    execSql(QStringLiteral("UPDATE securities SET vc_jsbz = 'HKD' WHERE l_id % 7 = 1"));
    execSql(QStringLiteral("UPDATE securities SET vc_jsbz = 'USD' WHERE l_id % 11 = 2"));
    const std::vector<Row> rows = valuation(1, QString(), day());

    // every holding of every portfolio is listed, each subtotal row sums its group's
    // holdings of its own currency, and the totals come last, one per currency, CNY first.
    std::map<QString, std::pair<Decimal, Decimal>> typeSum, combiSum, totalSum;
    std::map<QString, std::pair<Decimal, Decimal>> typeSeen, combiSeen, totalSeen;
    std::map<QString, Decimal> shareSum;
    QStringList totalsOrder;
    int holdings = 0;
    bool totalsStarted = false;
    auto add = [](std::pair<Decimal, Decimal> &s, const Row &r) {
        s.first = s.first + r.cost;
        s.second = s.second + r.value;
    };
    for (const Row &r : rows) {
        ASSERT_FALSE(r.currency.isEmpty());
        EXPECT_FALSE(totalsStarted && r.kind != 3) << "the totals are the last rows";
        const QString inType = r.combi + u'/' + QString::number(r.type) + u'/' + r.currency;
        const QString inCombi = r.combi + u'/' + r.currency;
        switch (r.kind) {
        case 0:
            ++holdings;
            add(typeSum[inType], r);
            add(combiSum[inCombi], r);
            add(totalSum[r.currency], r);
            shareSum[inCombi] = shareSum[inCombi] + r.valueShare;
            break;
        case 1:
            EXPECT_EQ(r.label, QStringLiteral("小计"));
            typeSeen[inType] = {r.cost, r.value};
            break;
        case 2:
            EXPECT_EQ(r.label, QStringLiteral("组合小计"));
            combiSeen[inCombi] = {r.cost, r.value};
            EXPECT_EQ(r.valueShare, Decimal(10000, 2));
            break;
        case 3:
            totalsStarted = true;
            EXPECT_EQ(r.label, QStringLiteral("合计"));
            totalSeen[r.currency] = {r.cost, r.value};
            totalsOrder << r.currency;
            EXPECT_EQ(r.gain, r.value - r.cost);
            break;
        default: ADD_FAILURE() << r.kind;
        }
    }
    EXPECT_EQ(typeSeen, typeSum);
    EXPECT_EQ(combiSeen, combiSum);
    EXPECT_EQ(totalSeen, totalSum);
    EXPECT_EQ(totalsOrder, (QStringList{QStringLiteral("CNY"), QStringLiteral("HKD"), QStringLiteral("USD")}));
    // Shares are of the portfolio's total in the same currency: they add up to 100 % but
    // for the rounding of each to two places.
    for (const auto &[key, sum] : shareSum) {
        const int n = int(std::count_if(rows.begin(), rows.end(), [&](const Row &r) {
            return r.kind == 0 && r.combi + u'/' + r.currency == key;
        }));
        EXPECT_LE(qAbs(double(sum.units() - 10000)), 0.5 * n + 0.001) << key.toStdString();
    }
    // And the ledger holds exactly these securities in the account set's portfolios.
    int ledgerRows = 0;
    for (const QString &c : {QStringLiteral("ZH101"), QStringLiteral("ZH102"), QStringLiteral("ZH109")})
        ledgerRows += int(ledgerOf(1, c, day()).size());
    EXPECT_EQ(holdings, ledgerRows);
}

TEST_P(ValuationTest, IsRefusedWhereTheUserHasNoRightOrTheParameterIsWrong)
{
    const struct {
        const char *user;
        QString param;
        const char *says;
    } cases[] = {
        {"lisi", valuationParam(1, QString(), day()), "无权使用"},
        {"admin", valuationParam(5, QString(), day()), "无权使用"},
        {"admin", valuationParam(9, QString(), day()), "不存在"},
        {"admin", valuationParam(1, QStringLiteral("ZH999"), day()), "没有投资组合"},
        {"admin", valuationParam(1, QString(), 0), "日期"},
        {"admin", QStringLiteral("<Param CombiID=\"\" ywrq=\"46377\" />"), "FundID"},
    };
    for (const auto &c : cases) {
        auto svc = openService(QString::fromLatin1(c.user));
        ASSERT_TRUE(svc);
        const CallResult r = call(*svc, kValuation, c.param);
        EXPECT_LT(r.status, 0) << c.param.toStdString();
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says))) << r.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Fundhost, ValuationTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend> &p) { return backendName(p.param); });
