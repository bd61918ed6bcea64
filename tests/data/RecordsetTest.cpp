/*
 * Exercises the in-memory Recordset: cursor positions, sorting, filtering, clones, bookmarks,
 * value conversion, column ranges and stored-value reads. The fixture builds a fresh five-row
 * table for each of its tests, and columnText turns a view into a list of ids, so an expected
 * order or selection is a short string. Larger or special data, such as the random columns
 * compared with a reference sort, is built inside the test that needs it. Several tests provoke an
 * error and then check that sort, filter, rows or cursor are unchanged.
 */
#include "platform/data/Recordset.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace plat;

namespace {

// The text must parse as a decimal, because the result is dereferenced without a check.
Variant dec(const char16_t *text) { return Variant(*Decimal::fromString(QString::fromUtf16(text))); }
const Variant N = Variant::null();

// The view's values of one field, top to bottom, as one string: "3,1,Null".
QString columnText(const Recordset &rs, const QString &field)
{
    // Reads by one-based view position instead of moving the cursor, so a test can still check
    // absolutePosition() afterwards.
    QStringList out;
    const int col = rs.fieldIndex(field);
    for (int p = 1; p <= rs.recordCount(); ++p) {
        const Variant v = rs.valueAt(p, col);
        out << (v.isNull() ? u"Null"_qs : v.toString());
    }
    return out.join(u',');
}

// The rows are chosen for their overlaps: ids 1 and 5 share "b", ids 1 and 4 share 10.5, ids 2 and
// 3 differ only in case, and Nulls stand in id 3's amount and in id 4's text and date. Changing a
// row shifts the expected ids in many tests below.
class RecordsetTest : public ::testing::Test {
protected:
    // Given a small holdings-like list with ties, Nulls and mixed case.
    void SetUp() override
    {
        rs = Recordset::create({
            {u"l_id"_qs, FieldType::Int32},
            {u"vc_zqdm"_qs, FieldType::Text},
            {u"en_sl"_qs, FieldType::Decimal, 18, 6},
            {u"d_rq"_qs, FieldType::DateTime},
        });
        rs->appendRow({1, u"b"_qs, dec(u"10.5"), Variant::dateTime(45000)});
        rs->appendRow({2, u"A"_qs, dec(u"2.000001"), Variant::dateTime(45001)});
        rs->appendRow({3, u"a"_qs, N, Variant::dateTime(45002.5)});
        rs->appendRow({4, N, dec(u"10.5"), N});
        rs->appendRow({5, u"b"_qs, dec(u"-1"), Variant::dateTime(45003)});
        // Appending leaves the cursor on the new row, so it is moved back for tests that expect to
        // start at position 1.
        rs->moveFirst();
    }
    RecordsetPtr rs;
};

TEST_F(RecordsetTest, NavigatesWithAdoPositions)
{
    EXPECT_EQ(rs->recordCount(), 5);
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_FALSE(rs->bof());
    // Stepping back from the first row lands before it, where there is no current row and reading
    // a value throws.
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), adPosBOF);
    EXPECT_THROW(rs->value(0), DataError);
    rs->moveLast();
    EXPECT_EQ(rs->value(u"L_ID").toInt(), 5);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->absolutePosition(), adPosEOF);
    EXPECT_TRUE(rs->setAbsolutePosition(3));
    EXPECT_EQ(rs->value(u"l_id"_qs).toInt(), 3);
    // A position outside 1 to 5 is refused with false, and the cursor stays on row 3, as the check
    // after these two shows.
    EXPECT_FALSE(rs->setAbsolutePosition(6));
    EXPECT_FALSE(rs->setAbsolutePosition(0));
    EXPECT_EQ(rs->absolutePosition(), 3);

    // With no rows, both ends hold at once and the position is neither the BOF nor the EOF marker.
    Recordset empty({{u"x"_qs, FieldType::Int32}});
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.absolutePosition(), adPosUnknown);
}

TEST_F(RecordsetTest, KeepsFieldTypesAndScale)
{
    // Id 2 holds 2.000001, which needs all six decimals, so a lost digit or a narrower scale would
    // show in the text.
    rs->setAbsolutePosition(2);
    EXPECT_EQ(rs->field(u"EN_SL").numericScale(), 6);
    EXPECT_EQ(rs->value(u"en_sl").toString(), u"2.000001");
    EXPECT_EQ(rs->value(u"en_sl").type(), Variant::Type::Decimal);
    EXPECT_EQ(rs->value(u"d_rq").type(), Variant::Type::DateTime);
    EXPECT_TRUE(rs->isNullAt(4, rs->fieldIndex(u"vc_zqdm")));
    // An unknown name gives -1 from fieldIndex, but throws from field and value.
    EXPECT_EQ(rs->fieldIndex(u"nope"), -1);
    EXPECT_THROW(rs->field(u"nope"), DataError);
    EXPECT_THROW(rs->value(u"nope"), DataError);
}

TEST_F(RecordsetTest, SortsStablyWithNullsFirstAndCodePointOrder)
{
    // Sorting tells "A" from "a", unlike the text comparisons in filters. DESC is not the
    // ascending list reversed: by vc_zqdm DESC the tied ids 1 and 5 keep that order, and the Null
    // moves last. A direction belongs to its own key, so in "EN_SL desc, vc_zqdm" the tie at 10.5
    // is broken ascending, putting id 4 with its Null before id 1. The empty sort restores the
    // storage order.
    struct Case { const char *sort; const char *field; const char *ids; };
    const Case cases[] = {
        {"vc_zqdm", "l_id", "4,2,3,1,5"},                // Null, "A", "a", "b", "b" (ties keep order)
        {"vc_zqdm DESC", "l_id", "1,5,3,2,4"},
        {"en_sl ASC, l_id DESC", "l_id", "3,5,2,4,1"},
        {"EN_SL desc, vc_zqdm", "l_id", "4,1,2,5,3"},
        {"d_rq", "l_id", "4,1,2,3,5"},
        {"[vc_zqdm] ASC , l_id DESC", "l_id", "4,2,3,5,1"},
        {"", "l_id", "1,2,3,4,5"},
    };
    for (const Case &c : cases) {
        rs->setSort(QString::fromLatin1(c.sort));
        EXPECT_EQ(columnText(*rs, QString::fromLatin1(c.field)).toStdString(), c.ids) << c.sort;
        // The cursor stands at the top of the new order and does not follow its row: sorting by
        // vc_zqdm takes id 1 to position 4, yet the position is still 1.
        EXPECT_EQ(rs->absolutePosition(), 1) << c.sort;
    }
}

TEST(RecordsetSort, EveryKindWithNullsSortsAsTheStraightforwardStableSort)
{
    // Given columns of every kind with Nulls and many ties, in an order scrambled by a
    // filter and a previous sort, when sorted by one key either way, then the rows are those
    // of a stable sort of the storage order by Variant comparison, Nulls first ascending.
    const QList<FieldInfo> fields = {{u"i"_qs, FieldType::Int32},      {u"b"_qs, FieldType::Boolean},
                                     {u"d"_qs, FieldType::Decimal, 18, 2}, {u"w"_qs, FieldType::Numeric, 38, 0},
                                     {u"r"_qs, FieldType::Double},     {u"t"_qs, FieldType::DateTime},
                                     {u"s"_qs, FieldType::Text},       {u"x"_qs, FieldType::Binary},
                                     {u"l"_qs, FieldType::Text},       {u"n"_qs, FieldType::Int64}};
    // Texts that tie on their first eight characters, or differ only in a trailing U+0000.
    const QStringList longTexts = {u"60000010"_qs, u"600000100"_qs, u"600000109"_qs, u"60000010\u0000"_qs, u"6000001"_qs,
                                   u"6000001\u0000"_qs, QString(), u"\u0000"_qs, u"a"_qs, u"600000100\u0000"_qs};
    Recordset rs(fields);
    // The fixed seed repeats the same data from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    // A value of 10^26 does not fit in 64 bits, so its multiples make the sort compare wide
    // decimals.
    const Variant wideBase = dec(u"100000000000000000000000000");
    for (int row = 0; row < 2000; ++row) {
        auto maybe = [&](const Variant &v) { return pick(4) == 0 ? N : v; };
        // The small ranges force many ties among 2000 rows. Picks 5 and 6 from the character
        // literal are the two halves of one surrogate pair, so unpaired surrogates are sorted too.
        // The last column mixes a few small numbers with ones that fill the high 32 bits.
        rs.appendRow({maybe(pick(50) - 25), maybe(pick(2) == 1), maybe(Variant(Decimal(pick(40) - 20, 2))),
                      maybe(Variant(Decimal(wideBase.toDecimal().units() * (pick(6) - 3), 0))),
                      maybe(double(pick(30)) / 4 - 3), maybe(Variant::dateTime(double(pick(20)) / 3 - 3)),
                      maybe(QString(QChar(u"aAbB中😀"[pick(7)])) + QString::number(pick(3))), maybe(Variant::binary(QByteArray(1, char(pick(3))))),
                      maybe(longTexts[pick(int(longTexts.size()))]),
                      maybe(pick(3) == 0 ? qint64(pick(5)) : qint64(rng()) << 32 | qint64(rng()))});
    }
    rs.setFilter(u"i <> 7"_qs);
    for (const FieldInfo &f : fields) {
        for (const bool desc : {false, true}) {
            // Without this step, a sort that broke ties by the present view order instead of the
            // storage order could pass unnoticed.
            rs.setSort(u"s DESC"_qs); // another order first
            rs.setSort(f.name + (desc ? u" DESC"_qs : QString()));
            std::vector<Bookmark> expected;
            // The clone has its own cursor, sort and filter, so building the expected order leaves
            // rs alone. It starts without the filter, which is why the loop below repeats the
            // condition, including that a Null in i does not pass "i <> 7".
            auto reference = rs.clone();
            reference->setSort({});
            for (reference->moveFirst(); !reference->eof(); reference->moveNext())
                if (!reference->value(u"i"_qs).isNull() && reference->value(u"i"_qs).toInt64() != 7) // as the filter
                    expected.push_back(reference->bookmark());
            const int col = rs.fieldIndex(f.name);
            // Moves the reference's cursor on each call, so it may be used only after the loop
            // that walks the reference has ended.
            auto valueOf = [&](Bookmark b) {
                reference->setBookmark(b);
                return reference->value(col);
            };
            // Descending reverses the comparison, not the sorted result; reversing the result
            // would also turn tied rows around.
            std::stable_sort(expected.begin(), expected.end(), [&](Bookmark a, Bookmark b) {
                const int r = Variant::compare(valueOf(a), valueOf(b));
                return desc ? r > 0 : r < 0;
            });
            std::vector<Bookmark> actual;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                actual.push_back(rs.bookmark());
            // Bookmarks are compared instead of values, because tied rows have equal values and a
            // wrong order among them would not show.
            EXPECT_EQ(actual, expected) << f.name.toStdString() << (desc ? " DESC" : "");
        }
    }
}

TEST(RecordsetSort, NotANumberSortsAfterEveryNumber)
{
    // NaN answers false to every < and >, so a plain comparison gives no valid sort order. The
    // rows cover both infinities and both zeros: ids 6 and 7, -0.0 and 0.0, tie and keep their
    // order.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Recordset rs({{u"r"_qs, FieldType::Double}, {u"id"_qs, FieldType::Int32}});
    int id = 0;
    for (const Variant &v : {Variant(nan), Variant(1.0), N, Variant(-std::numeric_limits<double>::infinity()),
                             Variant(nan), Variant(-0.0), Variant(0.0), Variant(std::numeric_limits<double>::infinity())})
        rs.appendRow({v, ++id});
    rs.setSort(u"r"_qs);
    EXPECT_EQ(columnText(rs, u"id"_qs), u"3,4,6,7,2,8,1,5"_qs);
    rs.setSort(u"r DESC, id"_qs);
    EXPECT_EQ(columnText(rs, u"id"_qs), u"1,5,8,2,6,7,4,3"_qs);
    // The range takes the same order, whichever row comes first.
    const auto [lo, hi] = rs.columnRange(0);
    // NaN is in the first row here. A minimum that started from it and was updated with a plain <
    // would never reach minus infinity.
    EXPECT_EQ(lo.toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(hi.toDouble()));
}

TEST_F(RecordsetTest, UnknownSortFieldLeavesEverythingAsItWas)
{
    rs->setSort(u"l_id DESC"_qs);
    rs->setAbsolutePosition(2);
    try {
        // The first key is valid and the second is not, so this shows that no part of the list is
        // applied before all its names are resolved.
        rs->setSort(u"vc_zqdm, vc_missing DESC"_qs);
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(u"vc_missing"_qs)) << e.message().toStdString();
    }
    EXPECT_EQ(rs->sort(), u"l_id DESC"_qs);
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"5,4,3,2,1"_qs);
    EXPECT_EQ(rs->absolutePosition(), 2);
}

struct FilterCase {
    const char *criteria;
    const char *ids;
};

TEST_F(RecordsetTest, FiltersByAdoCriteria)
{
    // A Null row fails ordinary comparisons, even LIKE '*'; = Null and <> Null are the tests for
    // it. The date case spans serials 45001 up to but not including 45003, which keeps 45002.5,
    // noon on March 17. In the AND case, binding OR first would select nothing, since no row has
    // the text 'x'.
    const FilterCase cases[] = {
        {"l_id = 3", "3"},
        {"l_id <> 3", "1,2,4,5"},
        {"l_id >= 4", "4,5"},
        {"en_sl > 2", "1,2,4"},
        {"en_sl = 10.500000", "1,4"},
        {"en_sl < 0", "5"},
        {"vc_zqdm = 'a'", "2,3"},                    // texts without regard to case
        {"vc_zqdm > 'A'", "1,5"},
        {"vc_zqdm = Null", "4"},
        {"en_sl <> Null", "1,2,4,5"},
        {"vc_zqdm LIKE 'b*'", "1,5"},
        {"vc_zqdm LIKE '%A'", "2,3"},
        {"vc_zqdm LIKE '*'", "1,2,3,5"},
        {"d_rq >= #2023-03-16# AND d_rq < #3/18/2023#", "2,3"},
        {"l_id = 1 OR l_id = 2 AND vc_zqdm = 'x'", "1"},   // AND binds tighter
        {"(l_id = 1 OR l_id = 2) AND vc_zqdm = 'A'", "2"},
        {"l_id < 3 AND (vc_zqdm = 'b' OR en_sl = 2.000001)", "1,2"},
        {"vc_zqdm = 'it''s'", ""},
        {"  ", "1,2,3,4,5"},
    };
    for (const FilterCase &c : cases) {
        rs->setFilter(QString::fromLatin1(c.criteria));
        EXPECT_EQ(columnText(*rs, u"l_id"_qs).toStdString(), c.ids) << c.criteria;
    }
    // Filtering hides rows from the view but removes none from storage.
    EXPECT_EQ(rs->storageRowCount(), 5);
}

TEST_F(RecordsetTest, FilterErrorsGiveThePositionAndChangeNothing)
{
    rs->setFilter(u"l_id > 2"_qs);
    // Positions count characters from 1 and point at the offending token. Input that ends too soon
    // is reported one past its end: "l_id = " has seven characters, hence position 8. An unclosed
    // text is reported at its opening quote, position 11.
    struct Case { const char *criteria; const char *position; };
    const Case cases[] = {
        {"l_id = ", "position 8"},
        {"l_id == 3", "position 7"},
        {"(l_id = 3", "position 10"},
        {"l_id = 3 AND", "position 13"},
        {"vc_zqdm = 'abc", "position 11"},
        {"nope = 1", "position 1"},
        {"l_id = 'x'", "position 8"},
        {"vc_zqdm LIKE 'a*b'", "position 14"},
        {"l_id > Null", "position 8"},
        {"l_id = 3 ?", "position 10"},
    };
    for (const Case &c : cases) {
        try {
            rs->setFilter(QString::fromLatin1(c.criteria));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.criteria;
        } catch (const DataError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.position))) << c.criteria << ": " << e.message().toStdString();
        }
        EXPECT_EQ(rs->filter(), u"l_id > 2"_qs);
        EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"3,4,5"_qs);
    }
}

TEST_F(RecordsetTest, LongCriteriaApplyAndDeepNestingIsRefused)
{
    // Thousands of ORed clauses, as code that filters on many keys writes them, apply; a
    // nesting of parentheses too deep to evaluate safely is refused, not a crash.
    QStringList terms;
    // Even i repeats the id 3; odd i gives ids from 101 to 20099, which no row has. Exactly one
    // row must therefore pass.
    for (int i = 0; i < 20000; ++i)
        terms << u"l_id = %1"_qs.arg(i % 2 ? i + 100 : 3);
    rs->setFilter(terms.join(u" OR "_qs));
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"3"_qs);
    rs->setFilter(u"(((l_id = 4)))"_qs);
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"4"_qs);
    // The refusal must arrive as a DataError and leave the previous filter, id 4, in force.
    EXPECT_THROW(rs->setFilter(QString(100000, u'(') + u"l_id = 4"_qs + QString(100000, u')')), DataError);
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"4"_qs);
}

TEST_F(RecordsetTest, FilterAndSortCombine)
{
    // Clearing the filter below must bring the hidden rows back in sorted order, so the sort has
    // to outlive the filter.
    rs->setSort(u"l_id DESC"_qs);
    rs->setFilter(u"en_sl > 0"_qs);
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"4,2,1"_qs);
    rs->setFilter(QString());
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"5,4,3,2,1"_qs);
}

TEST_F(RecordsetTest, ClonesShareRowsAndKeepTheirOwnCursorSortAndFilter)
{
    rs->setSort(u"vc_zqdm"_qs);
    rs->setFilter(u"l_id > 1"_qs);
    rs->setAbsolutePosition(3);

    // The clone starts with the sort but no filter, at the first row.
    RecordsetPtr c = rs->clone();
    EXPECT_EQ(c->sort(), u"vc_zqdm"_qs);
    EXPECT_EQ(c->filter(), QString());
    EXPECT_EQ(columnText(*c, u"l_id"_qs), u"4,2,3,1,5"_qs);
    EXPECT_EQ(c->absolutePosition(), 1);
    EXPECT_EQ(rs->absolutePosition(), 3);

    // Given the original's filter, the clone's positions read the original's rows.
    c->setFilter(rs->filter());
    // Positions agree between the two only while both sort and filter are the same; here position
    // 3 is id 3 in each.
    ASSERT_TRUE(c->setAbsolutePosition(rs->absolutePosition()));
    EXPECT_EQ(c->value(u"l_id").toInt(), rs->value(u"l_id").toInt());

    c->setSort(u"l_id DESC"_qs);
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"4,2,3,5"_qs);
    // A clone made without a lock type is read-only, so setting, appending and deleting through it
    // all throw.
    EXPECT_EQ(c->lockType(), LockType::ReadOnly);
    EXPECT_THROW(c->setValue(u"l_id", 9), DataError);
    EXPECT_THROW(c->appendRow({9}), DataError);
    EXPECT_THROW(c->deleteCurrent(), DataError);

    // An edit through the original shows in the clone: the rows are shared.
    rs->setAbsolutePosition(1);
    // Position 1 is id 4, whose text was Null, so the clone can show "zz" only by reading the
    // shared row.
    rs->setValue(u"vc_zqdm", u"zz"_qs);
    c->setFilter(u"l_id = 4"_qs);
    EXPECT_EQ(c->value(u"vc_zqdm").toString(), u"zz"_qs);
    EXPECT_EQ(rs->memoryUsage() > 0, true);
}

TEST_F(RecordsetTest, DeletesAndAppendsReachEveryClone)
{
    // Optimistic makes this clone writable, which the append through it further down requires.
    RecordsetPtr c = rs->clone(LockType::Optimistic);
    c->setAbsolutePosition(3);
    const Bookmark third = c->bookmark();
    rs->setAbsolutePosition(3);
    // Both cursors stand on the deleted row, id 3. Each ends on id 4, the row that takes over
    // position 3, and the old bookmark no longer finds a position.
    rs->deleteCurrent();
    EXPECT_EQ(rs->value(u"l_id").toInt(), 4); // on the next row
    EXPECT_EQ(rs->recordCount(), 4);
    EXPECT_EQ(c->recordCount(), 4);
    EXPECT_EQ(c->value(u"l_id").toInt(), 4);
    EXPECT_EQ(c->positionOfBookmark(third), adPosUnknown);
    EXPECT_EQ(rs->storageRowCount(), 4);

    // The cursor of the appending recordset goes to the new row, the fifth of five. The value has
    // seven decimals, one more than the field keeps.
    c->appendRow({6, u"c"_qs, dec(u"1.2345678"), N});
    EXPECT_EQ(c->absolutePosition(), 5);
    EXPECT_EQ(c->value(u"en_sl").toString(), u"1.234568"); // rounded to the field's scale
    EXPECT_EQ(columnText(*rs, u"l_id"_qs), u"1,2,4,5,6"_qs);
}

TEST_F(RecordsetTest, BookmarksFollowRowsAcrossSorts)
{
    rs->setAbsolutePosition(2);
    const Bookmark b = rs->bookmark();
    rs->setSort(u"l_id DESC"_qs);
    // Id 2 is second of five ascending and so fourth descending; the bookmark names the row, not
    // its place.
    EXPECT_EQ(rs->positionOfBookmark(b), 4);
    ASSERT_TRUE(rs->setBookmark(b));
    EXPECT_EQ(rs->value(u"l_id").toInt(), 2);
    rs->setFilter(u"l_id > 3"_qs);
    // A row hidden by the filter cannot be reached by its bookmark, although it is still stored.
    // The two moves that follow run past the remaining ids 5 and 4, where there is no row to
    // bookmark.
    EXPECT_FALSE(rs->setBookmark(b));
    rs->moveNext();
    rs->moveNext();
    EXPECT_THROW(rs->bookmark(), DataError);
}

// Rows read by bookmark give what the view position of the row gives, without moving the
// cursor; rows that are gone are refused.
TEST_F(RecordsetTest, ReadsRowsByBookmark)
{
    // The view is now 1, 5, 3, 4. Its last row has a Null text, so the loop compares Null reads as
    // well.
    rs->setSort(u"vc_zqdm DESC"_qs);
    rs->setFilter(u"l_id <> 2"_qs);
    rs->setAbsolutePosition(2);
    const int id = rs->fieldIndex(u"l_id"), code = rs->fieldIndex(u"vc_zqdm");
    for (int p = 1; p <= rs->recordCount(); ++p) {
        const Bookmark row = rs->bookmarkAt(p);
        EXPECT_EQ(rs->valueOf(row, id), rs->valueAt(p, id));
        EXPECT_EQ(rs->storedValueOf(row, code).isNull(), rs->isNullAt(p, code));
        EXPECT_EQ(rs->storedValueOf(row, code).text, rs->storedValueAt(p, code).text);
    }
    EXPECT_EQ(rs->absolutePosition(), 2) << "reading moves nothing";
    EXPECT_THROW(rs->bookmarkAt(0), DataError);
    EXPECT_THROW(rs->bookmarkAt(rs->recordCount() + 1), DataError);
    const Bookmark first = rs->bookmarkAt(1);
    rs->setAbsolutePosition(1);
    rs->deleteCurrent();
    // The bookmark of a deleted row must throw instead of reading the row that took its place in
    // the view.
    EXPECT_THROW(rs->valueOf(first, id), DataError) << "gone";
    EXPECT_THROW(rs->storedValueOf(99, id), DataError);
}

TEST_F(RecordsetTest, ConvertsValuesOrRefusesThem)
{
    rs->setAbsolutePosition(1);
    // Values are converted to the field's type on writing: text to a number, an integer to a
    // decimal with six places, and a date text to its day serial.
    rs->setValue(u"l_id", u"42"_qs);
    EXPECT_EQ(rs->value(u"l_id"), Variant(42));
    rs->setValue(u"en_sl", 3);
    EXPECT_EQ(rs->value(u"en_sl").toString(), u"3.000000");
    rs->setValue(u"d_rq", u"2024-01-02"_qs);
    EXPECT_EQ(rs->value(u"d_rq").toDateTime(), 45293.0);
    EXPECT_THROW(rs->setValue(u"l_id", u"abc"_qs), DataError);
    // 2^40 exceeds the 32-bit range and must be refused, not cut down; the 42 written before
    // stays.
    EXPECT_THROW(rs->setValue(u"l_id", qint64(1) << 40), DataError);
    EXPECT_EQ(rs->value(u"l_id"), Variant(42));
    // The third value fails after two good ones, and the unchanged row count shows that no partial
    // row is left behind.
    EXPECT_THROW(rs->appendRow({7, u"x"_qs, u"not a number"_qs}), DataError);
    EXPECT_EQ(rs->storageRowCount(), 5);
    rs->setValue(u"vc_zqdm", N);
    EXPECT_TRUE(rs->value(u"vc_zqdm").isNull());
}

} // namespace

TEST_F(RecordsetTest, ColumnRangeSkipsNullsAndFollowsTheFilter)
{
    // Ids 3 and 4 hold Null and 10.5, so the Null is skipped and both ends are 10.5. With id 3
    // alone no value remains and both ends are Null. The text range runs from "A" to "b" because
    // capitals come first in code-point order.
    struct RangeCase {
        const char *filter;
        const char16_t *field;
        Variant lo, hi;
    } cases[] = {
        {"", u"en_sl", dec(u"-1"), dec(u"10.5")},
        {"", u"l_id", 1, 5},
        {"", u"vc_zqdm", u"A"_qs, u"b"_qs},
        {"", u"d_rq", Variant::dateTime(45000), Variant::dateTime(45003)},
        {"l_id >= 3 AND l_id <= 4", u"en_sl", dec(u"10.5"), dec(u"10.5")},
        {"l_id = 3", u"en_sl", N, N},
    };
    for (const RangeCase &c : cases) {
        rs->setFilter(QString::fromLatin1(c.filter));
        const auto [lo, hi] = rs->columnRange(rs->fieldIndex(QString::fromUtf16(c.field)));
        EXPECT_EQ(lo, c.lo) << c.filter << " lo " << lo.debugText().toStdString();
        EXPECT_EQ(hi, c.hi) << c.filter << " hi " << hi.debugText().toStdString();
        EXPECT_EQ(lo.type(), c.lo.type()) << c.filter;
    }
}

// Stored values read the same as the Variants do, in the view's order, without moving the cursor.
TEST_F(RecordsetTest, StoredValuesMatchTheVariantsOfTheView)
{
    rs->setSort(u"en_sl DESC, l_id"_qs);
    rs->setAbsolutePosition(2);
    for (int p = 1; p <= rs->recordCount(); ++p) {
        for (int c = 0; c < rs->fieldCount(); ++c) {
            const Variant v = rs->valueAt(p, c);
            const StoredValue s = rs->storedValueAt(p, c);
            switch (s.kind) {
            case StoredValue::Kind::Null: EXPECT_TRUE(v.isNull()) << p << "," << c; break;
            case StoredValue::Kind::Integer: EXPECT_EQ(Variant(s.integer), v) << p << "," << c; break;
            case StoredValue::Kind::Decimal:
                // Stored decimals carry the field's scale, 6, even where the value was written
                // with fewer places, such as 10.5.
                EXPECT_EQ(s.scale, 6);
                EXPECT_EQ(Variant(s.decimal()), v) << p << "," << c;
                break;
            case StoredValue::Kind::Text: EXPECT_EQ(s.text.toString(), v.toString()) << p << "," << c; break;
            case StoredValue::Kind::Real: EXPECT_EQ(s.real, v.toDateTime()) << p << "," << c; break;
            default: ADD_FAILURE() << "unexpected kind at " << p << "," << c;
            }
        }
    }
    // Results come back in the order the columns are asked for, not in field order: the date
    // first, then the id. The output array must have room for as many values as there are columns.
    const int columns[] = {3, 0};
    StoredValue row[2];
    rs->storedValuesAt(1, columns, 2, row);
    EXPECT_EQ(row[0].real, 45000);
    EXPECT_EQ(row[1].integer, 1); // 10.5 first, ties by l_id
    EXPECT_EQ(rs->absolutePosition(), 2);
    // Positions run from 1 to 5 but columns from 0 to 3, so 6 and 4 are the first values past each
    // end.
    EXPECT_THROW(rs->storedValueAt(6, 0), DataError);
    EXPECT_THROW(rs->storedValueAt(1, 4), DataError);
}

TEST(RecordsetTextSort, LongTextsWithSharedPrefixesAndCharactersBeyondTheBmp)
{
    // Given texts without Nulls that tie on their first eight characters, differ only in
    // length, or hold a character beyond the BMP (after U+FFFD in code-point order),
    const QStringList texts = {u"600000100"_qs, u"6000001"_qs, u"600000100"_qs, u"60000010"_qs,
                               QString::fromUcs4(U"a\U0001F600"), u"a\uFFFD"_qs, u"600000099"_qs, u""_qs};
    RecordsetPtr rs = Recordset::create({{u"id"_qs, FieldType::Int32}, {u"t"_qs, FieldType::Text}});
    for (int i = 0; i < texts.size(); ++i)
        rs->appendRow({i + 1, texts[i]});
    // when sorted either way, then the order is the code points' and ties keep their order.
    rs->setSort(u"t"_qs);
    // The shared eight characters "60000010" place id 4 before the longer ids 1 and 3. U+FFFD
    // precedes U+1F600 by code point, but comparing UTF-16 units would swap ids 6 and 5, since the
    // emoji begins with a surrogate below U+FFFD.
    EXPECT_EQ(columnText(*rs, u"id"_qs), u"8,7,2,4,1,3,6,5"_qs);
    rs->setSort(u"t DESC"_qs);
    EXPECT_EQ(columnText(*rs, u"id"_qs), u"5,6,1,3,4,2,7,8"_qs);
}
