// "CombiZC_Reverse" on SQLite and PostgreSQL: a red entry takes a verified transfer back from
// its own day on (every account set and security holds on every later day what it held
// before the transfer, every earlier day as booked), needs a second person's check, lists
// beside the original, which reads 已冲销, and is undone or taken back in turn like a
// transfer; and what it refuses, with nothing written.

#include "FundhostFixture.h"

#include "fundhost/JournalChain.h"
#include "fundhost/OperatorText.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <array>
#include <vector>

namespace {

QString reverseParam(qint64 id, qint64 day)
{
    return QStringLiteral("<Param TransferID=\"%1\" ywrq=\"%2\" />").arg(id).arg(day);
}

} // namespace

class RedEntryTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    // The demo books anew, for the next case.
    void freshBooks()
    {
        m_svc.reset();
        if (backend() == Backend::Sqlite)
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(m_path + QLatin1String(suffix));
        SetUp();
    }
    // Per day from before the demo books' first ledger row to well after their last, per
    // account set and security, the five amounts held (each portfolio's latest ledger row at
    // or before the day, summed over the set's portfolios), nothing held left out.
    QMap<qint64, QStringList> everyDay() const
    {
        using Amounts = std::array<qint64, 5>;
        QMap<qint64, QMap<QPair<qint64, qint64>, Amounts>> held;
        QSqlQuery q(m_svc->database().connection());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT c.l_fund, p.l_combi, p.l_security, p.l_date, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust,"
            " p.en_fv_change FROM positions p JOIN portfolios c ON c.l_id = p.l_combi ORDER BY p.l_combi, p.l_security, p.l_date")));
        struct Row {
            qint64 fund, combi, security, date;
            Amounts amounts;
        };
        std::vector<Row> rows;
        while (q.next())
            rows.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                            {q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toLongLong(),
                             q.value(7).toLongLong(), q.value(8).toLongLong()}});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            const bool last = i + 1 == rows.size() || rows[i + 1].combi != r.combi || rows[i + 1].security != r.security;
            const qint64 until = last ? day() + 14 : rows[i + 1].date - 1; // the row holds up to the next one
            for (qint64 d = qMax(r.date, day() - 14); d <= qMin(until, day() + 14); ++d) {
                Amounts &sum = held[d][{r.fund, r.security}];
                for (int k = 0; k < 5; ++k)
                    sum[std::size_t(k)] += r.amounts[std::size_t(k)];
            }
        }
        QMap<qint64, QStringList> all;
        for (qint64 d = day() - 14; d <= day() + 14; ++d) {
            QStringList &out = all[d];
            const auto &perDay = held.value(d);
            for (auto it = perDay.begin(); it != perDay.end(); ++it)
                if (it.value() != Amounts{})
                    out << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                               .arg(it.key().first)
                               .arg(it.key().second)
                               .arg(it.value()[0])
                               .arg(it.value()[1])
                               .arg(it.value()[2])
                               .arg(it.value()[3])
                               .arg(it.value()[4]);
        }
        return all;
    }
    qint64 transfer(int from, const QString &code, int to, int mode, qint64 d)
    {
        EXPECT_EQ(call(QStringLiteral("CombiCC_record"), recordParam(from, code, d)).status, 0);
        const CallResult r = call(QStringLiteral("CombiCC_ZC"), transferParam(from, code, to, mode, d));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }
    CallResult asZhangsan(const QString &method, qint64 id)
    {
        auto zhangsan = openService(QStringLiteral("zhangsan"));
        return call(*zhangsan, method, entryParam(id));
    }
    qint64 reverse(qint64 id, qint64 d)
    {
        const CallResult r = call(QStringLiteral("CombiZC_Reverse"), reverseParam(id, d));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
    }
    // The entry's lines: holding|code|quantity|cost|interest|adjustment|fair value|value,
    // amounts as numbers times `sign`.
    QStringList linesOf(qint64 id, int sign)
    {
        const CallResult r = call(QStringLiteral("CombiZC_Lines"), entryParam(id));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        QStringList out;
        for (const QString &row : rowsOf(r.rs, {"l_id", "vc_zqdm", "EN_QUANTITY", "en_ybcb", "en_yblx", "en_ybzyj", "en_ybgzzz", "en_value"})) {
            QStringList f = row.split(u'|');
            for (int i = 2; i < f.size(); ++i)
                f[i] = QString::number(sign * f[i].toDouble(), 'f', 4);
            out << f.join(u'|');
        }
        return out;
    }
    // The listed entries: id|状态|处理状态|冲销|原调出|冲销调出|金额.
    QStringList listed()
    {
        const CallResult r = call(QStringLiteral("CombiZC_List"), QStringLiteral("<Param FundID=\"0\" BeginDate=\"%1\" EndDate=\"%2\" />")
                                                                    .arg(day() - 30)
                                                                    .arg(day() + 30));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return rowsOf(r.rs, {"l_id", "L_XGBZ", "vc_zt", "vc_cx", "l_reverses", "l_reversed_by", "vc_hj"});
    }
    // The valuation tables of both account sets on the day, every row.
    QStringList valuation(qint64 d)
    {
        QStringList rows;
        for (int set : {1, 2}) {
            const CallResult r = call(QStringLiteral("Valuation_List"), QStringLiteral("<Param FundID=\"%1\" CombiID=\"\" ywrq=\"%2\" />").arg(set).arg(d));
            EXPECT_EQ(r.status, 0) << r.text.toStdString();
            rows << rowsOf(r.rs, {"vc_key", "l_hjlx", "EN_QUANTITY", "en_ybcb", "en_sj", "en_sz", "en_gzzz", "vc_jsbz"});
        }
        return rows;
    }
    QStringList events(qint64 id)
    {
        const CallResult r = call(QStringLiteral("CombiZC_Events"), entryParam(id));
        EXPECT_EQ(r.status, 0) << r.text.toStdString();
        return rowsOf(r.rs, {"VC_USER", "vc_action", "vc_from", "vc_to"});
    }
};

TEST_P(RedEntryTest, MirrorsAVerifiedTransferExactlyFromItsDayOn)
{
    struct Case {
        const char *what;
        int mode;      // 1 market value, 2 cost
        int daysBack;  // the transfer's day before the business day (earlier: later movements)
        int redAfter;  // the red entry's day after the transfer's
    } cases[] = {
        {"at cost, the same day", 2, 0, 0},
        {"at market value, the next day, the transfer's day closed", 1, 0, 1},
        {"later movements, red entry among them", 2, 6, 3},
        {"later movements at market value, the same day", 1, 6, 0},
        {"later movements, red entry after every ledger row", 2, 4, 10},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!first)
            freshBooks();
        first = false;
        ASSERT_FALSE(HasFatalFailure());
        const qint64 d = day() - c.daysBack, e = d + c.redAfter;
        // Given the books, a transfer of ZH101 into set 2 verified by a second person, and
        // (red entry on a later day) both sets closed up to the day before the red entry,
        const auto before = everyDay();
        const qint64 t = transfer(1, QStringLiteral("ZH101"), 2, c.mode, d);
        const auto booked = everyDay();
        ASSERT_NE(booked, before);
        ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), t).status, 0);
        const QStringList valued = valuation(d);
        for (int set : {1, 2}) {
            if (e > d) {
                ASSERT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"%1\" CloseDate=\"%2\" />").arg(set).arg(e - 1)).status, 0);
            }
        }

        // when a red entry takes it back on day e,
        const CallResult r = call(QStringLiteral("CombiZC_Reverse"), reverseParam(t, e));
        ASSERT_EQ(r.status, 0) << r.text.toStdString();
        const qint64 red = scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong();
        EXPECT_TRUE(r.text.startsWith(QStringLiteral("已红字冲销调出 %1：冲销调出 %2 于 %3 冲回 ").arg(t).arg(red).arg(fundhost::dayText(e))))
            << r.text.toStdString();

        // then every day from e on holds what it held before the transfer, and every day
        // before it what the transfer booked (and, closed, values as it did),
        const auto now = everyDay();
        for (auto it = now.begin(); it != now.end(); ++it)
            EXPECT_EQ(it.value(), (it.key() >= e ? before : booked).value(it.key())) << fundhost::dayText(it.key()).toStdString();
        // what the transfer's day values stays as published while it is before the red entry,
        if (e > d) {
            EXPECT_EQ(valuation(d), valued);
        }
        // its lines are the transfer's with the opposite amounts,
        EXPECT_EQ(linesOf(red, 1), linesOf(t, -1));
        // both are listed, the transfer 已冲销 (its check stands), the red entry awaiting its
        // check, its amounts negative,
        const QString total = listed().filter(QRegularExpression(QStringLiteral("^%1\\|").arg(t))).value(0).section(u'|', 6);
        EXPECT_EQ(listed(), QStringList({QStringLiteral("%1|0|已冲销|已由调出 %2 红字冲销||%2|%3").arg(t).arg(red).arg(total),
                                         QStringLiteral("%1|1|未复核|红字冲销调出 %2|%2||-%3").arg(red).arg(t).arg(total)}));
        // and it needs a second person's check like any transfer.
        EXPECT_TRUE(call(QStringLiteral("CombiZC_Verify"), entryParam(red)).text.contains(QStringLiteral("须由另一位用户复核")));
        ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), red).status, 0);
        EXPECT_EQ(listed().value(1).section(u'|', 1, 2), QStringLiteral("0|已复核"));
        EXPECT_EQ(events(t), QStringList({"admin|调出||未复核", "zhangsan|复核|未复核|已复核", "admin|红字冲销|已复核|已冲销"}));
        EXPECT_EQ(events(red), QStringList({"admin|红字冲销||未复核", "zhangsan|复核|未复核|已复核"}));
        EXPECT_TRUE(fundhost::journal::checkChain(m_svc->database()).intact);
    }
}

TEST_P(RedEntryTest, IsRefusedWhereItCannotMirrorTheOriginalAndWritesNothing)
{
    // Given a verified transfer of ZH101 into set 2, one of ZH102 into set 3 awaiting its
    // check, one of ZH201 into set 1 reversed, and ZH109 sent into set 2 and from there back
    // into set 1 the next day (both verified),
    const qint64 d = day();
    const qint64 verified = transfer(1, QStringLiteral("ZH101"), 2, 2, d);
    ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), verified).status, 0);
    const qint64 unverified = transfer(1, QStringLiteral("ZH102"), 3, 2, d);
    const qint64 undone = transfer(2, QStringLiteral("ZH201"), 1, 2, d);
    ASSERT_EQ(call(QStringLiteral("CombiZC_Undo"), entryParam(undone)).status, 0);
    const qint64 sent = transfer(1, QStringLiteral("ZH109"), 2, 2, d - 1);
    const qint64 sentOn = transfer(2, QStringLiteral("ZH109"), 1, 2, d);
    for (qint64 id : {sent, sentOn})
        ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), id).status, 0);
    ASSERT_EQ(call(QStringLiteral("Account_Close"), QStringLiteral("<Param FundID=\"2\" CloseDate=\"%1\" />").arg(d)).status, 0);
    const QString firstSecurity = scalar(QStringLiteral(
        "SELECT s.vc_code || ' ' || s.vc_name FROM transfer_lines l JOIN securities s ON s.l_id = l.l_security"
        " WHERE l.l_transfer = ? ORDER BY s.vc_code"), {sent}).toString();
    const QString before = fingerprint();

    // when a red entry is asked for where it cannot mirror the original,
    const QString closed = QStringLiteral("账套 2_优选蓝筹混合型证券投资基金 已结账至 2026-12-21，不能");
    const struct Case {
        const char *what;
        QString param, refusal;
    } cases[] = {
        {"unverified, open", reverseParam(unverified, d + 1), QStringLiteral("调出 %1 尚未复核：未复核的调出请撤销，不必冲销").arg(unverified)},
        {"reversed", reverseParam(undone, d + 1), QStringLiteral("调出 %1 已撤销，无需冲销").arg(undone)},
        {"before the original", reverseParam(verified, d - 1),
         QStringLiteral("冲销日期 2026-12-20 早于调出 %1 的业务日期 2026-12-21").arg(verified)},
        {"on a closed day", reverseParam(verified, d), closed + QStringLiteral("在 2026-12-21 红字冲销调出 %1").arg(verified)},
        {"sent on", reverseParam(sent, d + 1),
         QStringLiteral("调出 %1 不能在 2026-12-22 红字冲销：账套 2_优选蓝筹混合型证券投资基金 的组合“ZH109”已不再持有冲销需调回的证券：%2")
             .arg(sent)
             .arg(firstSecurity)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult r = call(QStringLiteral("CombiZC_Reverse"), c.param);
        EXPECT_EQ(r.status, -1);
        EXPECT_TRUE(r.text.startsWith(c.refusal)) << r.text.toStdString();
    }
    // then nothing is written;
    EXPECT_EQ(fingerprint(), before);

    // and once one is booked (the period open again), neither the original nor the red
    // entry, still unverified, is taken back again, and the original's check and booking stand.
    ASSERT_EQ(call(QStringLiteral("Account_Reopen"), QStringLiteral("<Param FundID=\"2\" />")).status, 0);
    const qint64 red = reverse(verified, d + 1);
    const QString booked = fingerprint();
    const struct Later {
        const char *what;
        QString method, refusal;
        qint64 id;
        bool byZhangsan;
    } later[] = {
        {"again", QStringLiteral("CombiZC_Reverse"), QStringLiteral("调出 %1 已由调出 %2 红字冲销").arg(verified).arg(red), verified, false},
        {"the red entry", QStringLiteral("CombiZC_Reverse"),
         QStringLiteral("调出 %1 是调出 %2 的红字冲销，尚未复核，不能再冲销；要取消它请撤销").arg(red).arg(verified), red, false},
        {"undo", QStringLiteral("CombiZC_Undo"), QStringLiteral("调出 %1 已由调出 %2 红字冲销，不能撤销").arg(verified).arg(red), verified, false},
        {"cancel its check", QStringLiteral("CombiZC_UnVerify"),
         QStringLiteral("调出 %1 已由调出 %2 红字冲销，不能取消复核").arg(verified).arg(red), verified, true},
    };
    for (const Later &c : later) {
        SCOPED_TRACE(c.what);
        const QString param = c.method == u"CombiZC_Reverse" ? reverseParam(c.id, d + 2) : entryParam(c.id);
        auto zhangsan = openService(QStringLiteral("zhangsan"));
        const CallResult r = c.byZhangsan ? call(*zhangsan, c.method, param) : call(c.method, param);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.text, c.refusal);
    }
    EXPECT_EQ(fingerprint(), booked);

    // A red entry of the verified red entry takes out of the giving portfolio: refused,
    // naming that one, once it has sent the holdings on.
    ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), red).status, 0);
    transfer(1, QStringLiteral("ZH101"), 3, 2, d + 2);
    const QString sentAgain = fingerprint();
    const CallResult r = call(QStringLiteral("CombiZC_Reverse"), reverseParam(red, d + 3));
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.startsWith(
        QStringLiteral("调出 %1 不能在 2026-12-24 红字冲销：账套 1_稳健增长证券投资基金 的组合“ZH101”已不再持有冲销需调回的证券：").arg(red)))
        << r.text.toStdString();
    EXPECT_EQ(fingerprint(), sentAgain);
}

TEST_P(RedEntryTest, IsUndoneWhileUnverifiedAndTakenBackByARedEntryOnceVerified)
{
    // Given a verified transfer with later movements, taken back by a red entry,
    const qint64 d = day() - 5;
    const qint64 t = transfer(1, QStringLiteral("ZH101"), 2, 1, d);
    ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), t).status, 0);
    const auto booked = everyDay();
    const QString ledger = positionsDump(m_svc->database().connection());
    const qint64 red = reverse(t, d + 2);

    // when the red entry is undone, the books are row for row as the transfer left them and
    // the transfer reads as before it, with the whole story in its history;
    CallResult r = call(QStringLiteral("CombiZC_Undo"), entryParam(red));
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(r.text, QStringLiteral("已撤销红字冲销调出 %1：调出 %2 恢复为未冲销").arg(red).arg(t));
    EXPECT_EQ(positionsDump(m_svc->database().connection()), ledger);
    EXPECT_EQ(listed().value(0).section(u'|', 0, 5), QStringLiteral("%1|0|已复核|||").arg(t));
    EXPECT_EQ(listed().value(1).section(u'|', 0, 4), QStringLiteral("%1|3|已撤销|红字冲销调出 %2|%2").arg(red).arg(t));
    EXPECT_EQ(events(t), QStringList({"admin|调出||未复核", "zhangsan|复核|未复核|已复核", "admin|红字冲销|已复核|已冲销",
                                      "admin|撤销|已冲销|已复核"}));
    EXPECT_EQ(linesOf(red, 1), linesOf(t, -1)); // its lines stay listed with it

    // and a red entry booked again and verified is taken back by a red entry of its own,
    // which restores the transfer's booking from its day on.
    const qint64 again = reverse(t, d + 1);
    ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), again).status, 0);
    const qint64 back = reverse(again, d + 3);
    EXPECT_EQ(linesOf(back, 1), linesOf(t, 1));
    const auto now = everyDay();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (it.key() >= d + 3) {
            EXPECT_EQ(it.value(), booked.value(it.key())) << fundhost::dayText(it.key()).toStdString();
        }
    }
    EXPECT_EQ(listed().value(2).section(u'|', 0, 3), QStringLiteral("%1|0|已冲销|红字冲销调出 %2；已由调出 %3 红字冲销").arg(again).arg(t).arg(back));
    EXPECT_TRUE(fundhost::journal::checkChain(m_svc->database()).intact);
}

TEST_P(RedEntryTest, ATransferARedEntryTookOutOfIsNotReversedUnderIt)
{
    // Given ZH101 sent into set 2 (verified), back into set 1, on into set 4 and from there
    // into set 2 again, so that set 2 holds it again, and a red entry of the first transfer
    // on that day, which takes it out of set 2 again,
    const qint64 d = day();
    const qint64 first = transfer(1, QStringLiteral("ZH101"), 2, 2, d - 2);
    ASSERT_EQ(asZhangsan(QStringLiteral("CombiZC_Verify"), first).status, 0);
    transfer(2, QStringLiteral("ZH101"), 1, 2, d - 1);
    transfer(1, QStringLiteral("ZH101"), 4, 2, d - 1);
    const qint64 again = transfer(4, QStringLiteral("ZH101"), 2, 2, d);
    const qint64 red = reverse(first, d);
    const QString before = fingerprint();

    // when the transfer that put it back into set 2 is reversed, that is refused, naming the
    // red entry (set 2 would then hold less than nothing), and nothing changes;
    CallResult r = call(QStringLiteral("CombiZC_Undo"), entryParam(again));
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.text.contains(QStringLiteral("其后的调出 %1").arg(red))) << r.text.toStdString();
    EXPECT_EQ(fingerprint(), before);
    // reversing the red entry first, both go, and nothing is held below zero.
    ASSERT_EQ(call(QStringLiteral("CombiZC_Undo"), entryParam(red)).status, 0);
    r = call(QStringLiteral("CombiZC_Undo"), entryParam(again));
    EXPECT_EQ(r.status, 0) << r.text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM positions WHERE en_quantity < 0")).toLongLong(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, RedEntryTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
