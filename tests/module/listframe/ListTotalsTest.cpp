// The totals' sums on their own, over a record set and no frame: per currency, exact, and
// the selected rows moved in and out by key as a recount would give them.

#include "ListFrameFixture.h"

#include "module/listframe/features/ListTotals_p.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>
#include <set>

using namespace lftest;
using duredoz::listframe::ExactSum;
using duredoz::listframe::TListTotals;
using duredoz::listframe::TotalsBasis;

namespace {

// The basis keeps only a pointer to the record set, so the caller must hold `rs` alive while it is
// in use. The row count is read once, here.
TotalsBasis basisOver(const plat::Recordset &rs, const QString &fields, const QString &currencyField = {})
{
    TotalsBasis b;
    b.rows = &rs;
    b.count = rs.recordCount();
    b.fields = fields;
    b.currencyField = currencyField;
    return b;
}

// "CNY 2: 3.0000 1" per shown currency (or "- 5: …" for a single line), of all or the selected rows.
QString sumsText(const TListTotals &t, bool selected)
{
    QStringList lines;
    // No currencies means a single line, whose sums are read as group -1. The loop can then treat
    // it like the others, and it prints as "-" since it has no currency to name.
    std::vector<int> groups = t.lineCurrencies();
    const bool plain = groups.empty();
    if (plain)
        groups.push_back(-1);
    for (int g : groups) {
        QStringList cells;
        for (int i = 0; i < t.fields.size(); ++i)
            cells << t.sums(g, selected).byField[std::size_t(i)].value().toString();
        // A row without a currency forms a group whose name is empty. Its line then starts with
        // the blank, which is why two blanks follow the bar in "|  1: 0.5000 4".
        lines << (plain ? u"-"_qs : t.currency(g)) + u' ' + QString::number(t.sums(g, selected).rows) + u": "_qs
                     + cells.join(u' ');
    }
    return lines.join(u" | "_qs);
}

// Five rows with a gap in each kind of column: row 4 has no currency, row 5 no quantity, and the
// en_hj_ amounts are partly null. Nulls add nothing, so l_sl gives 1+2+3+4 = 10 over 5 rows.
plat::RecordsetPtr mixed()
{
    const plat::FieldInfo amount{u"en_cb"_qs, plat::FieldType::Decimal, 24, 4};
    // Two decimals here against four in en_cb: the sums print with their field's scale, so
    // expected texts read "30.00" but "300.0000".
    auto money = [](const char *name) { return plat::FieldInfo{QString::fromLatin1(name), plat::FieldType::Decimal, 24, 2}; };
    return makeRecordset({intField(u"l_id"_qs), amount, textField(u"vc_jsbz"_qs), intField(u"l_sl"_qs), money("en_hj_USD"),
                          money("en_hj_CNY"), textField(u"vc_hj"_qs)},
                         {{1, dec("1000.0000"), u"USD"_qs, 1, dec("1.00"), dec("10.00"), u"x"_qs},
                          {2, dec("2.5000"), u"CNY"_qs, 2, Variant::null(), dec("20.00"), u"y"_qs},
                          {3, dec("300.0000"), u"HKD"_qs, 3, dec("5.00"), Variant::null(), u"z"_qs},
                          {4, dec("0.5000"), Variant::null(), 4, Variant::null(), Variant::null(), u"w"_qs},
                          {5, dec("4000.0000"), u"USD"_qs, Variant::null(), dec("2.50"), Variant::null(), u"v"_qs}});
}

} // namespace

TEST(ListTotalsTest, SumsGoByCurrencyAndNeverAddAcrossOne)
{
    struct Case {
        const char *name;
        QString fields, currencyField, prefixed; // prefixed: the multi-currency column's field
        QString expected;
    };
    // The field lists are parted by comma, semicolon or bar on purpose, as all three must work. In
    // the last case the lines come from the en_hj_ columns: CNY 10+20 = 30.00, USD 1+5+2.5 = 8.50.
    // Row count and l_sl belong to no one currency, so they show 0 there.
    const Case cases[] = {
        {"no currency field: one line", u"en_cb,l_sl"_qs, {}, {}, u"- 5: 5303.0000 10"_qs},
        {"by the rows' currency: CNY first, a row of none last", u"en_cb;l_sl"_qs, u"vc_jsbz"_qs, {},
         u"CNY 1: 2.5000 2 | HKD 1: 300.0000 3 | USD 2: 5000.0000 1 |  1: 0.5000 4"_qs},
        {"a field the rows lack totals nothing", u"en_cb|en_none"_qs, {}, {}, u"- 5: 5303.0000 0"_qs},
        {"a multi-currency column: each currency its own line", u"vc_hj,l_sl"_qs, {}, u"vc_hj"_qs,
         u"CNY 0: 30.00 0 | USD 0: 8.50 0"_qs},
    };
    const plat::RecordsetPtr rs = mixed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TListTotals t;
        // The callback gives a field's column prefix, or an empty string for a field that is
        // summed directly.
        t.sumAll(basisOver(*rs, c.fields, c.currencyField),
                 [&c](const QString &field) { return field == c.prefixed ? u"en_hj_"_qs : QString(); }, nullptr, nullptr);
        EXPECT_EQ(sumsText(t, false), c.expected);
    }
}

TEST(ListTotalsTest, KeysMovedInAndOutOfTheSelectionLeaveWhatARecountGives)
{
    // Given rows that share keys (a key brings all its rows), doubles that cancel, and
    // two currencies.
    QList<QList<Variant>> rows;
    // The fixed seed makes each run draw the same rows and keys, so a failing step can be
    // repeated. Adding or reordering draws changes all the data after them.
    QRandomGenerator random(21);
    const double doubles[] = {1e16, 1.0, -1e16, 0.1, 0.2, 0.3, 2.5, -0.7};
    // Sixty rows over ids 0 to 19 must share keys. Amounts end in .25 on either side of zero, and
    // every third row is USD.
    for (int i = 0; i < 60; ++i)
        rows.append({int(random.bounded(20)), dec(QByteArray::number(random.bounded(-5000, 5000)).append(".25").constData()),
                     doubles[i % 8], i % 3 == 0 ? u"USD"_qs : u"CNY"_qs});
    const plat::RecordsetPtr rs = makeRecordset(
        {intField(u"l_id"_qs), decimalField(u"en_cb"_qs, 2), {u"en_sz"_qs, plat::FieldType::Double}, textField(u"vc_jsbz"_qs)},
        rows);
    const QStringList key{u"l_id"_qs};
    const TotalsBasis basis = basisOver(*rs, u"en_cb,en_sz"_qs, u"vc_jsbz"_qs);

    // When keys are ticked and unticked one by one, then after each step the selected
    // sums are those of a sum over the rows of the keys then selected.
    TListTotals moved;
    // Starts with nothing selected, matching the empty set below.
    moved.sumAll(basis, {}, &key, nullptr);
    std::set<int> selected;
    for (int step = 0; step < 200; ++step) {
        const int k = int(random.bounded(22)); // now and then a key no row has
        // Each step flips one key, so a key is never moved in twice or taken out unless it is in.
        // The set and `moved` must change together.
        const bool in = !selected.count(k);
        in ? (void)selected.insert(k) : (void)selected.erase(k);
        ASSERT_TRUE(moved.moveSelected(Variant(k), in));
        // Clears at steps 7, 32, 57 and so on, so that later moves also build on a cleared
        // selection.
        if (step % 25 == 7) {
            moved.clearSelected();
            selected.clear();
        }
        // A fresh object each time, so no rounding or leftover from earlier steps can reach the
        // reference.
        TListTotals recount;
        recount.sumAll(basis, {}, &key, [&selected](const Variant &v) { return selected.count(int(v.toInt())) > 0; });
        ASSERT_EQ(sumsText(moved, true), sumsText(recount, true)) << "step " << step;
    }
    // Without key fields nothing can move.
    TListTotals byRows;
    byRows.sumAll(basis, {}, nullptr, nullptr);
    EXPECT_FALSE(byRows.moveSelected(Variant(1), true));
}

TEST(ListTotalsTest, AnExactSumRoundsOnceAndForgetsWhatIsTakenAway)
{
    struct Case {
        const char *name;
        std::vector<double> added, takenAway;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A plain double sum fails several of these. In the first, 1e16 + 1 stays 1e16, so it ends at
    // 1 instead of 2. In the ties case, 1 + 2^-53 lies halfway between two doubles and would round
    // to even, down to 1; the extra 2^-105 puts the exact sum above the half, so 1 + 2^-52 is
    // right. With the infinity, inf - inf would give NaN instead of 2.
    const Case cases[] = {
        {"small values beside cancelling large ones", {1e16, 1.0, -1e16, 1.0}, {}, 2.0},
        {"0.1 + 0.2 as the nearest double of the exact sum", {0.1, 0.2}, {}, 0.30000000000000004},
        {"taking the large one away again", {1e100, 1.0, 1e-100}, {1e100}, 1.0},
        {"ties to even decided by the partials below", {1.0, std::ldexp(1.0, -53), std::ldexp(1.0, -105)}, {},
         1.0 + std::ldexp(1.0, -52)},
        {"an infinity taken away leaves the finite sum", {inf, 2.0}, {inf}, 2.0},
        {"nothing left", {0.5, 0.25}, {0.25, 0.5}, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExactSum s;
        for (double x : c.added)
            s.add(x, 1);
        for (double x : c.takenAway)
            s.add(x, -1);
        // Compared for equality, not nearness: being off by the last bit is a failure.
        EXPECT_EQ(s.value(), c.expected);
    }
    ExactSum both;
    both.add(inf, 1);
    both.add(-inf, 1);
    // NaN equals nothing, itself included, so this case needs isnan and can't sit in the table
    // above.
    EXPECT_TRUE(std::isnan(both.value())) << "+∞ and -∞ have no sum";
}
