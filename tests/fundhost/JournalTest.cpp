// The transfer journal: listing entries and their lines, verification by a second person,
// cancelling it, and reversing an unverified transfer while nothing depends on it. Each case
// on SQLite and on PostgreSQL.

#include "FundhostFixture.h"

#include <QMap>
#include <QSqlQuery>

namespace {

const QString kList = QStringLiteral("CombiZC_List");
const QString kLines = QStringLiteral("CombiZC_Lines");
const QString kVerify = QStringLiteral("CombiZC_Verify");
const QString kUnVerify = QStringLiteral("CombiZC_UnVerify");
const QString kUndo = QStringLiteral("CombiZC_Undo");


QString journalParam(int fund, qint64 begin, qint64 end)
{
    return QStringLiteral("<Param FundID=\"%1\" BeginDate=\"%2\" EndDate=\"%3\" />").arg(fund).arg(begin).arg(end);
}

} // namespace

class JournalTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    // ZH101 of account set 1 generated for the day and transferred into set 2 (admin).
    qint64 transfer(int from = 1, int to = 2, int mode = 2, qint64 d = day())
    {
        EXPECT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(from, QStringLiteral("ZH101"), d)).status, 0);
        const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(from, QStringLiteral("ZH101"), to, mode, d));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }
    // The entry as listed: 状态|处理状态|修改人|复核人|撤销人.
    QString listed(qint64 id)
    {
        const CallResult r = call(kList, journalParam(0, day() - 30, day() + 30));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        for (const QString &row : rowsOf(r.rs, {"l_id", "L_XGBZ", "vc_zt", "VC_MAKER", "VC_FHR", "VC_CXR"}))
            if (row.section(u'|', 0, 0) == QString::number(id))
                return row.section(u'|', 1);
        return {};
    }
    // What a refused call must leave as it was: the books and the journal's states.
    QString books() const
    {
        return fingerprint() + u'/' + scalar(QStringLiteral("SELECT COUNT(*) FROM reversed_lines")).toString() + u'/'
            + scalar(QStringLiteral("SELECT COALESCE(SUM(CAST(c_state AS INTEGER) * l_id), 0) FROM transfers")).toString();
    }
};

TEST_P(JournalTest, ListsTheUsersTransfersWithTheirLines)
{
    const qint64 d = day();
    const qint64 id = transfer();
    const qint64 lines = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings WHERE l_transfer = ?"), {id}).toLongLong();
    ASSERT_GT(lines, 0);

    // The entry, as admin made it, awaiting its check.
    const CallResult all = call(kList, journalParam(0, d, d));
    ASSERT_EQ(all.status, 0) << all.text.toStdString();
    EXPECT_EQ(rowsOf(all.rs, {"l_id", "L_XGBZ", "vc_zhbm", "l_fund_zc", "l_fund_zr", "l_jgtype", "l_lines", "vc_zt", "VC_MAKER", "VC_FHR"}),
              QStringList{QStringLiteral("%1|1|ZH101|1|2|2|%2|未复核|admin|").arg(id).arg(lines)});
    // Filtered by either of its account sets and by day; a set or a range without it lists none.
    EXPECT_EQ(call(kList, journalParam(2, d, d)).rs->recordCount(), 1);
    EXPECT_EQ(call(kList, journalParam(3, d, d)).rs->recordCount(), 0);
    EXPECT_EQ(call(kList, journalParam(0, d + 1, d + 9)).rs->recordCount(), 0);
    const CallResult backwards = call(kList, journalParam(0, d, d - 1));
    EXPECT_EQ(backwards.status, -1);
    EXPECT_TRUE(backwards.text.contains(QStringLiteral("晚于截止日期"))) << backwards.text.toStdString();

    // Its lines are the transferred holdings.
    const CallResult l = call(kLines, entryParam(id));
    ASSERT_EQ(l.status, 0) << l.text.toStdString();
    EXPECT_EQ(l.rs->recordCount(), lines);
    qint64 quantity = 0;
    const int column = l.rs->fieldIndex(QStringLiteral("EN_QUANTITY"));
    for (int r = 1; r <= l.rs->recordCount(); ++r)
        quantity += qint64(l.rs->valueAt(r, column).toDecimal().rescaled(4).units());
    EXPECT_EQ(quantity, scalar(QStringLiteral("SELECT SUM(en_quantity) FROM holdings WHERE l_transfer = ?"), {id}).toLongLong());

    // lisi (account sets 3 and 5) sees nothing of it.
    auto lisi = openService(QStringLiteral("lisi"));
    EXPECT_EQ(call(*lisi, kList, journalParam(0, d, d)).rs->recordCount(), 0);
    const CallResult foreign = call(*lisi, kLines, entryParam(id));
    EXPECT_EQ(foreign.status, -1);
    EXPECT_TRUE(foreign.text.contains(QStringLiteral("无权"))) << foreign.text.toStdString();
    EXPECT_EQ(call(kLines, entryParam(id + 100)).status, -1);
}

TEST_P(JournalTest, AmountsOfSeveralCurrenciesAreListedAsNumbersPerCurrency)
{
    // ZH401 of set 4 holds CNY, HKD and USD securities; transferred into set 1.
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(4, QStringLiteral("ZH401"), d)).status, 0);
    const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(4, QStringLiteral("ZH401"), 1, 2, d));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    const qint64 id = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    const qint64 cnyOnly = transfer(); // ZH101: CNY alone

    // Per currency, the sum of the lines' values, as numbers beside the text.
    const CallResult l = call(kLines, entryParam(id));
    ASSERT_EQ(l.status, 0) << l.text.toStdString();
    QMap<QString, plat::Decimal> byCurrency;
    for (int row = 1; row <= l.rs->recordCount(); ++row)
        byCurrency[l.rs->valueAt(row, l.rs->fieldIndex(u"vc_jsbz")).toString()] =
            byCurrency.value(l.rs->valueAt(row, l.rs->fieldIndex(u"vc_jsbz")).toString())
            + l.rs->valueAt(row, l.rs->fieldIndex(u"en_value")).toDecimal();
    ASSERT_EQ(byCurrency.keys(), (QStringList{u"CNY"_qs, u"HKD"_qs, u"USD"_qs}));
    const CallResult list = call(kList, journalParam(0, d, d));
    ASSERT_EQ(list.status, 0) << list.text.toStdString();
    const plat::RecordsetPtr &rs = list.rs;
    const int first = rs->fieldIndex(u"en_hj_CNY");
    ASSERT_GE(first, 0);
    EXPECT_EQ(rs->fieldInfo(first + 1).name, u"en_hj_HKD"_qs);
    EXPECT_EQ(rs->fieldInfo(first + 2).name, u"en_hj_USD"_qs);
    for (int row = 1; row <= rs->recordCount(); ++row) {
        const qint64 listed = rs->valueAt(row, rs->fieldIndex(u"l_id")).toInt64();
        for (const QString &currency : byCurrency.keys()) {
            const plat::Variant v = rs->valueAt(row, rs->fieldIndex(u"en_hj_"_qs + currency));
            if (listed == id) {
                EXPECT_EQ(v.toDecimal().rescaled(4), byCurrency[currency].rescaled(4)) << currency.toStdString();
            } else if (listed == cnyOnly && currency != u"CNY") {
                EXPECT_TRUE(v.isNull()) << "ZH101 has no " << currency.toStdString();
            }
        }
    }
}

TEST_P(JournalTest, VerificationIsBySomeoneElseAndCanBeCancelled)
{
    const qint64 id = transfer();
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    auto lisi = openService(QStringLiteral("lisi"));
    struct Step {
        fundhost::FundServices *who;
        const QString &method;
        int status;
        const char *says;   // in the answer's text
        const char *listed; // the entry afterwards
    };
    const Step steps[] = {
        {m_svc.get(), kVerify, -1, "须由另一位用户复核", "1|未复核|admin||"},
        {lisi.get(), kVerify, -1, "无权", "1|未复核|admin||"},
        {zhangsan.get(), kVerify, 0, "已复核", "0|已复核|admin|zhangsan|"},
        {zhangsan.get(), kVerify, -1, "已由张三复核", "0|已复核|admin|zhangsan|"},
        {m_svc.get(), kUnVerify, -1, "不能取消其复核", "0|已复核|admin|zhangsan|"},
        {zhangsan.get(), kUnVerify, 0, "已取消", "1|未复核|admin||"},
        {zhangsan.get(), kUnVerify, -1, "尚未复核", "1|未复核|admin||"},
    };
    for (const Step &s : steps) {
        const QString before = books();
        const CallResult r = call(*s.who, s.method, entryParam(id));
        EXPECT_EQ(r.status, s.status) << s.method.toStdString() << " by " << s.who->userCode().toStdString();
        EXPECT_TRUE(r.text.contains(QString::fromUtf8(s.says))) << r.text.toStdString();
        EXPECT_EQ(listed(id), QString::fromUtf8(s.listed)) << s.method.toStdString();
        if (s.status < 0) {
            EXPECT_EQ(books(), before);
        }
    }
}

TEST_P(JournalTest, ReversalRestoresTheBooksExactlyAndTheDayReadsUntransferred)
{
    // Given the books as they were, every day's quantities across all account sets,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const QString ledger = positionsDump(m_svc->database().connection());
    QMap<qint64, QMap<qint64, qint64>> quantities;
    for (qint64 x = d - 10; x <= d + 10; ++x)
        quantities.insert(x, quantitiesOn(x));
    const qint64 holdings = scalar(QStringLiteral("SELECT COUNT(*) FROM holdings")).toLongLong();

    // when ZH101 goes into set 2 at market value and is reversed,
    const qint64 id = transfer(1, 2, 1);
    ASSERT_NE(positionsDump(m_svc->database().connection()), ledger);
    const CallResult r = call(kUndo, entryParam(id));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QStringLiteral("已撤销调出"))) << r.text.toStdString();

    // then every ledger row and every day's quantities are as they were,
    EXPECT_EQ(positionsDump(m_svc->database().connection()), ledger);
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it)
        EXPECT_EQ(quantitiesOn(it.key()), it.value()) << "day " << it.key();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM transfer_legs")).toLongLong(), 0);
    // the day lists 未调整 again,
    const CallResult list = call(QStringLiteral("CombiCC_List"), listParam(1, QStringLiteral("ZH101"), QStringLiteral("2026-12-21")));
    ASSERT_EQ(list.rs->recordCount(), holdings);
    EXPECT_FALSE(rowsOf(list.rs, {"c_finish"}).contains(QStringLiteral("1")));
    // the entry stays, reversed, with its lines,
    EXPECT_EQ(listed(id), QStringLiteral("3|已撤销|admin||admin"));
    EXPECT_EQ(call(kLines, entryParam(id)).rs->recordCount(), holdings);
    // and it cannot be verified, reversed again or brought back.
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    EXPECT_TRUE(call(*zhangsan, kVerify, entryParam(id)).text.contains(QStringLiteral("已撤销")));
    EXPECT_TRUE(call(kUndo, entryParam(id)).text.contains(QStringLiteral("已撤销")));
    EXPECT_TRUE(call(*zhangsan, kUnVerify, entryParam(id)).text.contains(QStringLiteral("已撤销")));

    // The day can be generated and transferred anew.
    EXPECT_EQ(transfer(1, 2, 2), id + 1);
}

TEST_P(JournalTest, AVerifiedTransferIsNotReversed)
{
    const qint64 id = transfer();
    auto zhangsan = openService(QStringLiteral("zhangsan"));
    ASSERT_EQ(call(*zhangsan, kVerify, entryParam(id)).status, 0);
    const QString before = books();
    for (fundhost::FundServices *who : {m_svc.get(), zhangsan.get()}) {
        const CallResult r = call(*who, kUndo, entryParam(id));
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.text.contains(QStringLiteral("请先取消复核"))) << r.text.toStdString();
    }
    EXPECT_EQ(books(), before);
}

TEST_P(JournalTest, LaterBookingsOnTheReceivingSideBlockReversalUntilTheyAreReversed)
{
    // Given ZH101 sent from set 1 into set 2, and from there on into set 3,
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(1, QStringLiteral("ZH101"), d)).status, 0);
    const QString ledger = positionsDump(m_svc->database().connection());
    const qint64 first = transfer(1, 2, 2);
    const qint64 second = transfer(2, 3, 2);
    ASSERT_GT(second, first);

    // the first cannot be reversed while the second depends on it,
    const QString before = books();
    const CallResult blocked = call(kUndo, entryParam(first));
    EXPECT_EQ(blocked.status, -1);
    EXPECT_TRUE(blocked.text.contains(QStringLiteral("须先撤销调出 %1").arg(second))) << blocked.text.toStdString();
    EXPECT_TRUE(blocked.text.contains(QStringLiteral("ZH101"))) << blocked.text.toStdString();
    EXPECT_EQ(books(), before);

    // once the second is reversed, it can, and the books are as they were.
    ASSERT_EQ(call(kUndo, entryParam(second)).status, 0);
    const CallResult r = call(kUndo, entryParam(first));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(positionsDump(m_svc->database().connection()), ledger);
}

TEST_P(JournalTest, ReversalNeedsBothAccountSets)
{
    // lisi may use sets 3 and 5: a transfer from 3 into 1 is half hers.
    const qint64 d = day();
    ASSERT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(3, QStringLiteral("ZH302"), d)).status, 0);
    ASSERT_EQ(call(QStringLiteral("CombiCC_ZC"), transferParam(3, QStringLiteral("ZH302"), 1, 2, d)).status, 0);
    const qint64 id = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    auto lisi = openService(QStringLiteral("lisi"));
    EXPECT_EQ(call(*lisi, kList, journalParam(0, d, d)).rs->recordCount(), 1);
    const QString before = books();
    for (const QString &method : {kUndo, kVerify}) {
        const CallResult r = call(*lisi, method, entryParam(id));
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.text.contains(QStringLiteral("无权使用划入账套"))) << r.text.toStdString();
    }
    EXPECT_EQ(books(), before);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, JournalTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
