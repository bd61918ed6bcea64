// Chains of transfers and reversals, on SQLite and on PostgreSQL: after every step the
// ledger is the demo ledger with the live transfers alone booked on it, in their order,
// each moving exactly what its giving portfolio then held (LedgerModel.h), and a reversal
// is refused exactly while a later transfer read what it booked.

#include "FundhostFixture.h"
#include "LedgerModel.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <random>
#include <set>

using ledgertest::Ledger;

namespace {

const QString kRecord = QStringLiteral("CombiCC_record");
const QString kTransfer = QStringLiteral("CombiCC_ZC");
const QString kVerify = QStringLiteral("CombiZC_Verify");
const QString kUnVerify = QStringLiteral("CombiZC_UnVerify");
const QString kUndo = QStringLiteral("CombiZC_Undo");


} // namespace

class ReversalTest : public FundhostTest, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }

    void SetUp() override
    {
        FundhostTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // A second user with the four account sets admin has, to check admin's transfers.
        execSql(QStringLiteral("INSERT INTO users (l_id, vc_code, vc_name) VALUES (4, 'wangwu', '王五')"));
        for (int fund = 1; fund <= 4; ++fund)
            execSql(QStringLiteral("INSERT INTO user_account_sets (l_user, l_fund) SELECT l_id, ? FROM users"
                                   " WHERE vc_code = 'wangwu'"),
                    {fund});
        m_demo = Ledger::read(db());
        m_prices = ledgertest::readPrices(db());
    }

    QSqlDatabase db() const { return m_svc->database().connection(); }

    // As the adjustment window does it: the day generated, then transferred.
    CallResult transfer(int from, const QString &code, int to, int mode, qint64 d)
    {
        const CallResult generated = call(kRecord, recordParam(from, code, d));
        if (generated.status < 0)
            return generated;
        m_beforeTransfer = books();
        return call(kTransfer, transferParam(from, code, to, mode, d));
    }
    qint64 lastTransfer() const { return scalar(QStringLiteral("SELECT MAX(l_id) FROM transfers")).toLongLong(); }

    // What a refused call must leave as it was: the ledger, the journal and its history.
    QString books() const
    {
        return fingerprint() + u'/'
            + scalar(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(MAX(l_id), 0) FROM journal_events")).toString() + u'/'
            + scalar(QStringLiteral("SELECT COALESCE(SUM(CAST(c_state AS INTEGER) * l_id), 0) FROM transfers")).toString();
    }

    // "" when the ledger is the demo ledger with the live entries alone booked on it.
    QString explained(const std::vector<ledgertest::Entry> &entries) const
    {
        Ledger rebuilt = m_demo;
        if (const QString why = ledgertest::rebuild(rebuilt, entries, m_prices); !why.isEmpty())
            return why;
        return Ledger::difference(Ledger::read(db()), rebuilt);
    }
    QString explained() const { return explained(ledgertest::readEntries(db(), true)); }

    // "" when no live transfer's giving portfolio holds any of its transferred securities
    // from its day on beyond what the live transfers after it booked there.
    QString givingSidesEmpty() const
    {
        struct Leg {
            qint64 transfer, day;
            ledgertest::Amounts amounts;
        };
        std::map<ledgertest::Key, std::vector<Leg>> legs;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT l_transfer, l_combi, l_security, l_date, en_quantity, en_cost,"
                                          " en_interest, en_int_adjust, en_fv_change FROM transfer_legs")));
        while (q.next()) {
            Leg l{q.value(0).toLongLong(), q.value(3).toLongLong(), {}};
            for (int i = 0; i < 5; ++i)
                l.amounts.v[std::size_t(i)] = q.value(4 + i).toLongLong();
            legs[{q.value(1).toLongLong(), q.value(2).toLongLong()}].push_back(l);
        }
        const Ledger actual = Ledger::read(db());
        for (const ledgertest::Entry &e : ledgertest::readEntries(db(), true))
            for (const ledgertest::Line &line : e.lines) {
                const ledgertest::Key k{e.giving, line.security};
                // What the later transfers booked there, by day; positions change only on
                // those days and on the ledger's own.
                std::map<qint64, ledgertest::Amounts> later = {{e.day, {}}};
                for (const Leg &l : legs[k])
                    if (l.transfer > e.id)
                        later[qMax(l.day, e.day)] = later[qMax(l.day, e.day)] + l.amounts;
                for (qint64 d : actual.daysFrom(k, e.day))
                    later.try_emplace(d);
                ledgertest::Amounts sum;
                for (const auto &[d, a] : later) {
                    sum = sum + a;
                    if (!(actual.at(k, d) == sum))
                        return QStringLiteral("transfer %1: portfolio %2 holds security %3 on day %4 (%5 units, later"
                                              " transfers %6)")
                            .arg(e.id)
                            .arg(e.giving)
                            .arg(line.security)
                            .arg(d)
                            .arg(actual.at(k, d).v[0])
                            .arg(sum.v[0]);
                }
            }
        return {};
    }

    // Whether reversing the entry now would leave books the remaining live entries explain:
    // its legs taken out of the ledger as it is, against the ledger rebuilt without it.
    bool reversalSound(qint64 id) const
    {
        Ledger after = Ledger::read(db());
        QSqlQuery q(db());
        EXPECT_TRUE(q.prepare(QStringLiteral("SELECT l_combi, l_security, l_date, en_quantity, en_cost, en_interest,"
                                             " en_int_adjust, en_fv_change FROM transfer_legs WHERE l_transfer = ?")));
        q.addBindValue(id);
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            ledgertest::Amounts a;
            for (int i = 0; i < 5; ++i)
                a.v[std::size_t(i)] = q.value(3 + i).toLongLong();
            after.subtract({q.value(0).toLongLong(), q.value(1).toLongLong()}, q.value(2).toLongLong(), a);
        }
        std::vector<ledgertest::Entry> rest = ledgertest::readEntries(db(), true);
        std::erase_if(rest, [id](const ledgertest::Entry &e) { return e.id == id; });
        Ledger rebuilt = m_demo;
        return ledgertest::rebuild(rebuilt, rest, m_prices).isEmpty() && Ledger::difference(after, rebuilt).isEmpty();
    }

    Ledger m_demo;
    ledgertest::Prices m_prices;
    QString m_beforeTransfer;
};

TEST_P(ReversalTest, RandomChainsOfTransfersAndReversalsLeaveBooksTheLiveTransfersExplain)
{
    // Given the demo books, its data days and a weekend and a day beyond them,
    QList<qint64> days;
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT l_date FROM positions ORDER BY l_date")));
        while (q.next())
            days << q.value(0).toLongLong();
    }
    days << day(QDate(2026, 12, 12)) << day(QDate(2026, 12, 24));
    auto wangwu = openService(QStringLiteral("wangwu"));
    ASSERT_TRUE(wangwu);
    const QStringList codes = {QStringLiteral("ZH101"), QStringLiteral("ZH102"), QStringLiteral("ZH401")};

    // when a fixed random sequence of steps transfers (chains, back and forth, earlier and
    // later days, both price modes), verifies, cancels checks and reverses,
    std::mt19937_64 rng(GetParam() == Backend::Sqlite ? 20261221 : 20261222);
    auto pick = [&rng](qsizetype n) { return qsizetype(rng() % quint64(n)); };
    std::map<qint64, QChar> states; // the journal as it must read
    std::map<qint64, int> changes;  // each entry's events
    int booked = 0, reversed = 0, dependent = 0;
    const int steps = GetParam() == Backend::Sqlite ? 300 : 160;
    for (int step = 0; step < steps; ++step) {
        const qsizetype kind = pick(100);
        QString what;
        if (kind < 45 || states.empty()) {
            const QString code = codes[pick(codes.size())];
            const qint64 d = days[pick(days.size())];
            // Mostly from an account set whose portfolio holds something that day.
            QList<int> sets, holding;
            QSqlQuery q(db());
            ASSERT_TRUE(q.exec(QStringLiteral(
                "SELECT c.l_fund, (SELECT COUNT(*) FROM positions p WHERE p.l_combi = c.l_id AND p.en_quantity <> 0"
                " AND p.l_date = (SELECT MAX(x.l_date) FROM positions x WHERE x.l_combi = p.l_combi"
                " AND x.l_security = p.l_security AND x.l_date <= %2)) FROM portfolios c"
                " WHERE c.l_fund <= 4 AND c.vc_code = '%1'").arg(code).arg(d)));
            while (q.next()) {
                sets << q.value(0).toInt();
                if (q.value(1).toInt() > 0)
                    holding << q.value(0).toInt();
            }
            const QList<int> &candidates = holding.isEmpty() || pick(10) == 0 ? sets : holding;
            const int from = candidates[pick(candidates.size())];
            const int to = 1 + int((from + pick(3)) % 4);
            const int mode = 1 + int(pick(2));
            what = QStringLiteral("transfer %1 %2→%3 mode %4 day %5").arg(code).arg(from).arg(to).arg(mode).arg(d);
            const CallResult r = transfer(from, code, to, mode, d);
            if (r.status == 0) {
                states[lastTransfer()] = u'0';
                changes[lastTransfer()] = 1;
                ++booked;
            } else if (!m_beforeTransfer.isEmpty()) {
                EXPECT_EQ(books(), m_beforeTransfer) << what.toStdString() << ": " << r.text.toStdString();
            }
            m_beforeTransfer.clear();
        } else {
            // Mostly an entry the step applies to, now and then any.
            const QChar wanted = kind < 90 ? u'0' : u'1';
            std::vector<qint64> ids;
            for (const auto &[entry, state] : states)
                if (state == wanted || pick(8) == 0)
                    ids.push_back(entry);
            if (ids.empty())
                ids.push_back(states.begin()->first);
            const auto it = states.find(ids[std::size_t(pick(qsizetype(ids.size())))]);
            const qint64 id = it->first;
            const QChar state = it->second;
            const QString before = books();
            if (kind < 75) {
                what = QStringLiteral("reverse %1 (%2)").arg(id).arg(state);
                const bool sound = state == u'0' && reversalSound(id);
                const CallResult r = call(kUndo, entryParam(id));
                if (r.status == 0) {
                    EXPECT_EQ(state, u'0') << what.toStdString();
                    it->second = u'2';
                    ++changes[id];
                    ++reversed;
                } else {
                    EXPECT_EQ(books(), before) << what.toStdString();
                    if (state == u'0') {
                        // Refused only for a later live transfer that depends on it.
                        ++dependent;
                        EXPECT_FALSE(sound) << what.toStdString() << ": " << r.text.toStdString();
                        const QRegularExpressionMatch m =
                            QRegularExpression(QStringLiteral("须先撤销调出 (\\d+)")).match(r.text);
                        ASSERT_TRUE(m.hasMatch()) << r.text.toStdString();
                        const qint64 later = m.captured(1).toLongLong();
                        EXPECT_GT(later, id);
                        EXPECT_TRUE(states.count(later) && states[later] != u'2') << r.text.toStdString();
                    }
                }
            } else if (kind < 90) {
                what = QStringLiteral("verify %1 (%2)").arg(id).arg(state);
                const CallResult r = call(*wangwu, kVerify, entryParam(id));
                EXPECT_EQ(r.status == 0, state == u'0') << what.toStdString() << ": " << r.text.toStdString();
                if (r.status == 0) {
                    it->second = u'1';
                    ++changes[id];
                }
            } else {
                what = QStringLiteral("cancel the check of %1 (%2)").arg(id).arg(state);
                const CallResult r = call(*wangwu, kUnVerify, entryParam(id));
                EXPECT_EQ(r.status == 0, state == u'1') << what.toStdString() << ": " << r.text.toStdString();
                if (r.status == 0) {
                    it->second = u'0';
                    ++changes[id];
                }
            }
        }

        // then after every step the journal reads as the steps left it, each change in its
        // history, and the ledger is what the live transfers alone explain.
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT t.l_id, t.c_state, (SELECT COUNT(*) FROM journal_events e"
                                          " WHERE e.l_transfer = t.l_id) FROM transfers t ORDER BY t.l_id")));
        std::map<qint64, QChar> journal;
        std::map<qint64, int> history;
        while (q.next()) {
            journal[q.value(0).toLongLong()] = q.value(1).toString().at(0);
            history[q.value(0).toLongLong()] = q.value(2).toInt();
        }
        ASSERT_EQ(journal, states) << "step " << step << ": " << what.toStdString();
        ASSERT_EQ(history, changes) << "step " << step << ": " << what.toStdString();
        const QString why = explained();
        ASSERT_TRUE(why.isEmpty()) << "step " << step << ": " << what.toStdString() << ": " << why.toStdString();
        if (what.startsWith(u"reverse") || step % 20 == 0) {
            const QString full = givingSidesEmpty();
            ASSERT_TRUE(full.isEmpty()) << "step " << step << ": " << what.toStdString() << ": " << full.toStdString();
        }
    }
    // The sequence reached what it is about.
    EXPECT_GT(booked, 20);
    EXPECT_GT(reversed, 5);
    EXPECT_GT(dependent, 3);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, ReversalTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });

// The operator's sequence: a transfer on a later day, then one of the same portfolio on an
// earlier day, then the first one reversed, then the portfolio transferred once more.
class ReversalOrderTest : public ReversalTest {
protected:
    // Ledger rows up to the 30th of December.
    fundhost::DemoOptions demoOptions() const override
    {
        fundhost::DemoOptions o = ReversalTest::demoOptions();
        o.today = QDate(2026, 12, 29);
        return o;
    }
};

TEST_P(ReversalOrderTest, AReversalALaterTransferDependsOnIsRefusedAndNothingMovesTwice)
{
    const qint64 d21 = day(QDate(2026, 12, 21)), d28 = day(QDate(2026, 12, 28)), d30 = day(QDate(2026, 12, 30));
    const qint64 one = combiId(1, QStringLiteral("ZH101"));
    const QString original = positionsDump(db());
    using Held = QMap<qint64, qint64>;
    QMap<qint64, Held> held; // ZH101 of set 1 before anything, by day
    for (qint64 d = d21; d <= d30 + 1; ++d)
        held.insert(d, quantitiesOn(d, one));
    ASSERT_FALSE(held.value(d28).isEmpty());

    // Given ZH101 moved from set 1 into set 2 on the 28th, and then from set 1 into set 3 on
    // the 21st,
    ASSERT_EQ(transfer(1, QStringLiteral("ZH101"), 2, 1, d28).status, 0);
    const qint64 first = lastTransfer();
    ASSERT_EQ(transfer(1, QStringLiteral("ZH101"), 3, 1, d21).status, 0);
    const qint64 second = lastTransfer();
    const qint64 two = combiId(2, QStringLiteral("ZH101")), three = combiId(3, QStringLiteral("ZH101"));
    ASSERT_TRUE(explained().isEmpty()) << explained().toStdString();
    const QString before = books();

    // when the first is reversed, it is refused, naming the second, and nothing changes:
    const CallResult undo = call(kUndo, entryParam(first));
    EXPECT_EQ(undo.status, -1);
    EXPECT_TRUE(undo.text.contains(QStringLiteral("须先撤销调出 %1").arg(second))) << undo.text.toStdString();
    EXPECT_TRUE(undo.text.contains(QStringLiteral("ZH101"))) << undo.text.toStdString();
    EXPECT_EQ(books(), before);
    // set 3 holds what set 1 held from the 21st until the 28th, from then on set 2 what the
    // first transfer took and set 3 the rest, and set 1 nothing;
    for (qint64 d = d21; d <= d30 + 1; ++d) {
        SCOPED_TRACE(d);
        if (d < d28) {
            EXPECT_EQ(quantitiesOn(d, three), held.value(d));
            EXPECT_TRUE(quantitiesOn(d, two).isEmpty());
        } else {
            Held both = quantitiesOn(d, two);
            for (auto [security, quantity] : quantitiesOn(d, three).asKeyValueRange())
                both[security] += quantity;
            EXPECT_EQ(both, held.value(d));
        }
        EXPECT_TRUE(quantitiesOn(d, one).isEmpty());
    }
    // and the portfolio cannot go out of set 1 a second time.
    const CallResult again = transfer(1, QStringLiteral("ZH101"), 4, 2, d30);
    EXPECT_EQ(again.status, -1);
    EXPECT_TRUE(again.text.contains(QStringLiteral("没有可调出的持仓"))) << again.text.toStdString();
    EXPECT_EQ(books(), before);

    // Reversed latest first, both go, and the ledger is row for row what it was.
    ASSERT_EQ(call(kUndo, entryParam(second)).status, 0);
    const CallResult now = call(kUndo, entryParam(first));
    ASSERT_EQ(now.status, 0) << now.text.toStdString();
    EXPECT_EQ(positionsDump(db()), original);
}

INSTANTIATE_TEST_SUITE_P(Fundhost, ReversalOrderTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto &i) { return backendName(i.param); });
