// "CombiCC_ZC": a transfer moves the holdings, with both legs tied to one journal entry.

#include "FundhostFixture.h"

#include "fundhost/Ledger.h"
#include "fundhost/OperatorText.h"

#include <QRegularExpression>


using plat::Decimal;

class TransferBooks : public FundhostTest {
protected:
    // Every data day of the books and a day beyond them.
    QList<qint64> checkDays() const
    {
        QList<qint64> days;
        QSqlQuery q(m_svc->database().connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT l_date FROM positions ORDER BY l_date")));
        while (q.next())
            days << q.value(0).toLongLong();
        days << days.constLast() + 30;
        return days;
    }
    QMap<qint64, QMap<qint64, qint64>> everyDay() const
    {
        QMap<qint64, QMap<qint64, qint64>> all;
        for (qint64 d : checkDays())
            all.insert(d, quantitiesOn(d));
        return all;
    }
};

// Each case on SQLite and on PostgreSQL.
class TransferTest : public TransferBooks, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

TEST_P(TransferTest, MovesTheHoldingsSoThatEveryDayHoldsWhatItHeldBefore)
{
    // Given ZH101 of account set 1 with ledger rows on D and D+1, its holdings generated for D,
    const qint64 d = day();
    const qint64 giving = combiId(1, QStringLiteral("ZH101"));
    const auto before = everyDay();
    const QMap<qint64, qint64> givingNextDay = quantitiesOn(d + 1, giving);
    const QMap<qint64, qint64> givingDayBefore = quantitiesOn(d - 1, giving);
    ASSERT_FALSE(givingNextDay.isEmpty());
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();

    // when they are transferred into account set 2 at cost,
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, d));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    const qint64 receiving = combiId(2, QStringLiteral("ZH101"));

    // then across all account sets every security's quantity of every day is what it was,
    EXPECT_EQ(everyDay(), before);
    // the giving portfolio holds none of them from the transfer on, the receiving one holds
    // the listed quantities on the day and what the giving one would have held afterwards,
    EXPECT_TRUE(quantitiesOn(d, giving).isEmpty());
    EXPECT_TRUE(quantitiesOn(d + 1, giving).isEmpty());
    QMap<qint64, qint64> listed;
    QSqlQuery h(m_svc->database().connection());
    ASSERT_TRUE(h.exec(QStringLiteral("SELECT l_security, en_quantity FROM holdings")));
    while (h.next())
        listed.insert(h.value(0).toLongLong(), h.value(1).toLongLong());
    EXPECT_EQ(quantitiesOn(d, receiving), listed);
    EXPECT_EQ(quantitiesOn(d + 1, receiving), givingNextDay);
    EXPECT_EQ(quantitiesOn(d - 1, giving), givingDayBefore);

    // and both legs of every line belong to the one journal entry.
    const qint64 t = scalar(QStringLiteral("SELECT l_id FROM transfers")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM transfer_legs"
                                    " WHERE l_transfer = ? AND l_combi = ? AND l_date = ?"), {t, receiving, d}).toString(),
              scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) FROM transfer_lines WHERE l_transfer = ?"), {t})
                  .toString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || ':' || -SUM(en_quantity) FROM transfer_legs"
                                    " WHERE l_transfer = ? AND l_combi = ? AND l_date = ?"), {t, giving, d}).toString(),
              QStringLiteral("%1:%2").arg(n).arg(scalar(QStringLiteral("SELECT SUM(en_quantity) FROM holdings")).toLongLong()));

    // The next day lists nothing of the portfolio in set 1 and the same quantities in set 2.
    const CallResult next = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d + 1));
    ASSERT_EQ(next.status, 0) << next.text.toStdString();
    const QString nextDay = plat::fromDayNumber(double(d + 1)).date().toString(Qt::ISODate);
    EXPECT_EQ(call(QStringLiteral("CombiCC_List"), listParam(1, QStringLiteral("ZH101"), nextDay)).rs->recordCount(), 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(2, QStringLiteral("ZH101"), d + 1)).status, 0);
    const CallResult moved = call(QStringLiteral("CombiCC_List"), listParam(2, QStringLiteral("ZH101"), nextDay));
    EXPECT_EQ(moved.rs->recordCount(), givingNextDay.size());
}

TEST_P(TransferTest, ADayAlreadyTransferredIsListedAsBookedInsteadOfRegenerated)
{
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d)).status, 0);
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH102"), 3, 2, d)).status, 0);
    const QString before = fingerprint();

    // Generating the day again succeeds, changes nothing and the list shows every line flagged.
    const CallResult again = call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH102"), d));
    EXPECT_EQ(again.status, 0) << again.text.toStdString();
    EXPECT_TRUE(again.text.contains(QStringLiteral("未重新生成"))) << again.text.toStdString();
    EXPECT_EQ(fingerprint(), before);
    const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(1, QStringLiteral("ZH102"), QStringLiteral("2026-12-21")));
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(rowsOf(list.rs, {"c_finish"}), QStringList(n, QStringLiteral("1")));
}

TEST_P(TransferTest, AtMarketValueEachLineIsBookedOnceAtQuantityTimesTheClosingPrice)
{
    // Given ZH101's holdings generated for the day, and in account set 2 an earlier and a
    // later ledger row of one of its securities under a ZH101 of its own,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH101', '股票组合')"));
    const qint64 target = combiId(2, QStringLiteral("ZH101"));
    const qint64 giving = combiId(1, QStringLiteral("ZH101"));
    const qint64 sec = scalar(QStringLiteral("SELECT MIN(l_security) FROM holdings")).toLongLong();
    const qint64 givingLater = quantitiesOn(d + 1, giving).value(sec);
    execSql(QStringLiteral("INSERT INTO positions VALUES (?, ?, ?, 50000, 70000, 0, 0, 0)"), {target, sec, d - 3});
    execSql(QStringLiteral("INSERT INTO positions VALUES (?, ?, ?, 80000, 90000, 0, 0, 0)"), {target, sec, d + 2});

    // when they are transferred into account set 2 at market value,
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 1, d));

    // then the operator is told, every line is finished, and each line is booked once at
    // quantity × the day's closing price on top of what the receiving side held.
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    const int n = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toInt();
    EXPECT_EQ(r.text.left(r.text.indexOf(QStringLiteral("（"))),
              QStringLiteral("已调出 %1 条持仓到 优选蓝筹混合型证券投资基金").arg(n));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE c_finish = '1'")).toInt(), n);

    QSqlQuery q(m_svc->database().connection());
    q.prepare(QStringLiteral("SELECT h.l_security, h.en_quantity, pr.en_close FROM holdings h"
                             " JOIN prices pr ON pr.l_security = h.l_security AND pr.l_date = h.l_date"));
    ASSERT_TRUE(q.exec());
    int checked = 0;
    Decimal total(0, 4);
    auto at = [&](const char *column, qint64 s, qint64 on) {
        return Decimal(scalar(QStringLiteral("SELECT %1 FROM positions WHERE l_combi = ? AND l_security = ? AND l_date = ?")
                                  .arg(QLatin1String(column)),
                              {target, s, on}).toLongLong(), 4);
    };
    while (q.next()) {
        const qint64 s = q.value(0).toLongLong();
        const Decimal qty(q.value(1).toLongLong(), 4);
        const Decimal value = (qty * Decimal(q.value(2).toLongLong(), 4)).rescaled(4);
        total = total + value;
        const Decimal prevQty(s == sec ? 50000 : 0, 4), prevCost(s == sec ? 70000 : 0, 4);
        EXPECT_EQ(at("en_quantity", s, d), qty + prevQty);
        EXPECT_EQ(at("en_cost", s, d), value + prevCost);
        EXPECT_EQ(at("en_int_adjust", s, d), Decimal(0, 4));
        EXPECT_EQ(scalar(QStringLiteral("SELECT en_value FROM transfer_lines WHERE l_security = ?"), {s}).toLongLong(),
                  qint64(value.units()));
        ++checked;
    }
    EXPECT_EQ(checked, n);
    // The later row of the receiving side carries what the giving side held by then.
    EXPECT_EQ(at("en_quantity", sec, d + 2), Decimal(80000 + givingLater, 4));
    EXPECT_EQ(at("en_quantity", sec, d - 3), Decimal(50000, 4));

    // The message's total is the lines' sum, grouped in thousands; one currency, no code.
    const QString shown = r.text.section(QStringLiteral("金额合计 "), 1).chopped(1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,3}(,\\d{3})+\\.\\d{2}$")).match(shown).hasMatch())
        << shown.toStdString();
    EXPECT_EQ(QString(shown).remove(u','), total.rescaled(2).toString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT u.vc_code || ':' || t.l_fund_from || ':' || t.l_fund_to || ':' || t.l_price_mode"
                                    " || ':' || t.l_lines || ':' || t.l_date || ':' || t.en_value"
                                    " FROM transfers t JOIN users u ON u.l_id = t.l_user")).toString(),
              QStringLiteral("admin:1:2:1:%1:%2:%3").arg(n).arg(d).arg(qint64(total.units())));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM transfer_lines")).toInt(), n);
}

TEST_P(TransferTest, AtCostTheReceivingSideTakesTheAmountsAsTheyAre)
{
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(3, QStringLiteral("ZH302"), d)).status, 0);
    const QString sums = QStringLiteral("SELECT COUNT(*) || ':' || SUM(en_quantity) || ':' || SUM(en_cost) || ':' || SUM(en_interest)"
                                        " || ':' || SUM(en_int_adjust) || ':' || SUM(en_fv_change) FROM %1");
    const QString given = scalar(sums.arg(QStringLiteral("holdings"))).toString();
    ASSERT_EQ(combiId(4, QStringLiteral("ZH302")), 0);

    // ZH302 holds securities without prices: at cost that does not matter.
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH302"), 4, 2, d));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("按成本")));
    const qint64 target = combiId(4, QStringLiteral("ZH302"));
    ASSERT_GT(target, 0);
    EXPECT_EQ(scalar(sums.arg(QStringLiteral("positions WHERE l_combi = %1 AND l_date = %2").arg(target).arg(d))).toString(), given);
}

TEST_P(TransferTest, TotalsArePerSettlementCurrencyHomeCurrencyFirst)
{
    // ZH401 holds securities settled in CNY, HKD and USD.
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(4, QStringLiteral("ZH401"), d)).status, 0);
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(4, QStringLiteral("ZH401"), 1, 1, d));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();

    QStringList expected;
    QSqlQuery q(m_svc->database().connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT s.vc_jsbz, SUM(l.en_value) FROM transfer_lines l JOIN securities s"
                                      " ON s.l_id = l.l_security GROUP BY s.vc_jsbz"
                                      " ORDER BY CASE WHEN s.vc_jsbz = 'CNY' THEN 0 ELSE 1 END, s.vc_jsbz")));
    while (q.next())
        expected << QStringLiteral("%1 %2").arg(q.value(0).toString(), fundhost::amountText(q.value(1).toLongLong()));
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(r.text.section(QStringLiteral("金额合计 "), 1), expected.join(QStringLiteral("、")) + QStringLiteral("）"));
}

TEST_P(TransferTest, MarketValuesAreExactAndRoundHalfAwayFromZero)
{
    // quantity and price in ten-thousandths: fractions, halves, and a product beyond 64 bits
    // whose value still fits.
    struct Case {
        qint64 quantity, price;
    } cases[] = {{12345, 33333}, {5000, 1}, {15000, 1}, {-12345, 33333}, {-5000, 1},
                 {900000000000000, 100000}, {9999, 9999}, {qint64(10000) * 1234567, 987654321}};
    const qint64 d = day();
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i);
        const QString code = QStringLiteral("T%1").arg(++i);
        execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (1, ?, '测试')"), {code});
        const qint64 combi = combiId(1, code);
        const qint64 sec = scalar(QStringLiteral("SELECT l_id FROM securities ORDER BY l_id LIMIT 1 OFFSET ?"), {i}).toLongLong();
        execSql(QStringLiteral("INSERT INTO positions VALUES (?, ?, ?, ?, 0, 0, 0, 0)"), {combi, sec, d, c.quantity});
        execSql(QStringLiteral("DELETE FROM prices WHERE l_security = ? AND l_date = ?"), {sec, d});
        execSql(QStringLiteral("INSERT INTO prices VALUES (?, ?, ?)"), {sec, d, c.price});
        ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, code, d)).status, 0);
        const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, code, 2, 1, d));
        ASSERT_EQ(r.status, 0) << r.text.toStdString();
        const Decimal expected = (Decimal(c.quantity, 4) * Decimal(c.price, 4)).rescaled(4);
        EXPECT_EQ(scalar(QStringLiteral("SELECT l.en_value FROM transfer_lines l JOIN transfers t ON t.l_id = l.l_transfer"
                                        " WHERE t.l_combi_from = ?"), {combi}).toLongLong(),
                  qint64(expected.units()));
    }
}

namespace {

struct RangeCase {
    const char *name;
    int mode;
    const char *setup; // statements on the books; :g is ZH101 of set 1, :d the day
    const char *message;
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

const RangeCase kRangeCases[] = {
    // The receiving side already carries a cost near the limit: adding to it would wrap.
    {"receiving_cost", 2,
     "INSERT INTO positions SELECT (SELECT l_id FROM portfolios WHERE l_fund = 2 AND vc_code = 'ZH101'),"
     " l_security, l_date - 5, 10000, 9223372036854775000, 0, 0, 0 FROM positions WHERE l_combi = :g AND l_date = :d",
     "持仓金额超出范围"},
    // The same on the giving side: taking a negative cost away.
    {"giving_cost", 2, "UPDATE positions SET en_cost = -9223372036854775000 WHERE l_combi = :g AND l_date = :d + 1",
     "持仓金额超出范围"},
    // Each line's value fits, their sum does not.
    {"total", 1,
     "UPDATE prices SET en_close = 60000000 WHERE l_date = :d AND l_security IN"
     " (SELECT l_security FROM positions WHERE l_combi = :g);"
     "UPDATE positions SET en_quantity = 1000000000000000 WHERE l_combi = :g AND l_date <= :d",
     "调出金额合计超出范围"},
    // One line's value does not fit.
    {"line_value", 1,
     "UPDATE prices SET en_close = 9000000000 WHERE l_date = :d AND l_security IN"
     " (SELECT l_security FROM positions WHERE l_combi = :g);"
     "UPDATE positions SET en_quantity = 9000000000000000 WHERE l_combi = :g AND l_date <= :d",
     "的市值超出范围"},
};

} // namespace

class RangeTest : public TransferBooks, public ::testing::WithParamInterface<std::tuple<Backend, RangeCase>> {
protected:
    Backend backend() const override { return std::get<0>(GetParam()); }
};

TEST_P(RangeTest, AmountsThatWouldLeaveTheRangeAreRefusedAndNothingIsBooked)
{
    const RangeCase &c = std::get<1>(GetParam());
    const qint64 d = day();
    execSql(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (2, 'ZH101', '股票组合')"));
    const QString g = QString::number(combiId(1, QStringLiteral("ZH101")));
    for (QString sql : QString::fromUtf8(c.setup).split(u';'))
        execSql(sql.replace(QLatin1String(":g"), g).replace(QLatin1String(":d"), QString::number(d)));
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const QString before = positionsDump(m_svc->database().connection()) + fingerprint();
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, c.mode, d));
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.message))) << r.text.toStdString();
    EXPECT_EQ(positionsDump(m_svc->database().connection()) + fingerprint(), before);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, RangeTest,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                                            ::testing::ValuesIn(kRangeCases)),
                         [](const auto &i) {
                             return backendName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
                         });

TEST_P(TransferTest, LinesGeneratedBeforeAnotherTransferTookThePositionAreRefused)
{
    // Given ZH101's holdings generated for D+1, and then its holdings of D transferred,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d + 1)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 2, d)).status, 0);
    const QString before = fingerprint();

    // the stale lines of D+1 cannot go a second time.
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 3, 2, d + 1));
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("请重新生成组合持仓"))) << r.text.toStdString();
    EXPECT_EQ(fingerprint(), before);
}

TEST_P(TransferTest, UnbookingTheLegsLeavesTheLedgerExactlyAsItWas)
{
    // Given a transfer at market value and a second one that sends the received holdings
    // on, both with started rows and later movements,
    const qint64 d = day();
    const QString original = positionsDump(m_svc->database().connection());
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(1, QStringLiteral("ZH101"), 2, 1, d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(2, QStringLiteral("ZH101"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(2, QStringLiteral("ZH101"), 3, 2, d)).status, 0);
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM transfer_legs WHERE c_started = '1'")).toInt(), 0);
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM transfer_legs WHERE l_date > ?"), {d}).toInt(), 0);
    ASSERT_NE(positionsDump(m_svc->database().connection()), original);

    // when their legs are taken out, the latest first,
    fundhost::WriteTransaction tx(m_svc->database());
    QSqlQuery ids(m_svc->database().connection());
    ASSERT_TRUE(ids.exec(QStringLiteral("SELECT l_id FROM transfers ORDER BY l_id DESC")));
    QList<qint64> latestFirst;
    while (ids.next())
        latestFirst << ids.value(0).toLongLong();
    ASSERT_EQ(latestFirst.size(), 2);
    for (const qint64 t : latestFirst)
        fundhost::ledger::unbookLegs(m_svc->database(), t);
    tx.commit();

    // then every ledger row is as it was.
    EXPECT_EQ(positionsDump(m_svc->database().connection()), original);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, TransferTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
