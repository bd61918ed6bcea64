// The data set over a record set: fields, navigation, Locate, sort, notifications,
// the painted record and the data source.

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace plat;
using namespace fixtures;

namespace {

// Counts the signals a test has caused. The connections hold the spy's address, so it has to stay
// where it is while signals may arrive; assigning {} clears the counters and leaves the
// connections in place.
struct Spy {
    int data = 0;
    int record = 0;
    int fields = 0;
    int dataSet = 0;
    // A data set has no dataSetChanged signal to connect, so the dataSet counter stays 0 in tests
    // that watch one directly.
    void watch(DataSet &ds)
    {
        QObject::connect(&ds, &DataSet::dataChanged, [this] { ++data; });
        QObject::connect(&ds, &DataSet::recordChanged, [this] { ++record; });
        QObject::connect(&ds, &DataSet::fieldsChanged, [this] { ++fields; });
    }
    void watch(DataSource &src)
    {
        QObject::connect(&src, &DataSource::dataChanged, [this] { ++data; });
        QObject::connect(&src, &DataSource::recordChanged, [this] { ++record; });
        QObject::connect(&src, &DataSource::fieldsChanged, [this] { ++fields; });
        QObject::connect(&src, &DataSource::dataSetChanged, [this] { ++dataSet; });
    }
};

// GoogleTest makes a new fixture object for each test, so moves, sorts and deletions in one test
// do not reach the next.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rs = holdings();
        ds.setRecordset(rs);
    }
    // The record set that ds sits on. Tests use it to look at the cursor and the exact values
    // beneath the data set, or to change them without going through it.
    RecordsetPtr rs;
    DataSet ds;
};

// ---- opening and the field list ----

TEST(DataSetFields, TypesMapToTheDataSetsDataTypes)
{
    struct Case { FieldType from; DataType to; };
    // Unsigned types take the next wider signed type, so UInt16 becomes Integer and UInt32 becomes
    // LargeInt. For UInt64 there is none wider, and it shares LargeInt.
    const Case cases[] = {
        {FieldType::Boolean, DataType::Boolean},   {FieldType::Int8, DataType::SmallInt},
        {FieldType::Int16, DataType::SmallInt},    {FieldType::UInt8, DataType::SmallInt},
        {FieldType::Int32, DataType::Integer},     {FieldType::UInt16, DataType::Integer},
        {FieldType::Int64, DataType::LargeInt},    {FieldType::UInt32, DataType::LargeInt},
        {FieldType::UInt64, DataType::LargeInt},   {FieldType::Single, DataType::Float},
        {FieldType::Double, DataType::Float},      {FieldType::Currency, DataType::Currency},
        {FieldType::Decimal, DataType::BCD},       {FieldType::Numeric, DataType::BCD},
        {FieldType::VarNumeric, DataType::BCD},    {FieldType::Date, DataType::Date},
        {FieldType::Time, DataType::Time},         {FieldType::DateTime, DataType::DateTime},
        {FieldType::Guid, DataType::Guid},         {FieldType::Text, DataType::WideString},
        {FieldType::Binary, DataType::Bytes},
    };
    QList<FieldInfo> infos;
    // The size is read before the item is added, so the names run from f0 upwards and match the
    // index used below.
    for (const Case &c : cases)
        infos << fieldInfo(QStringLiteral("f%1").arg(infos.size()), c.from, 10, 2);
    DataSet ds;
    ds.setRecordset(Recordset::create(infos));
    // An assertion that ends the test, because the loop uses field indexes to read the table.
    ASSERT_EQ(ds.fieldCount(), int(std::size(cases)));
    for (int i = 0; i < ds.fieldCount(); ++i) {
        EXPECT_EQ(ds.field(i)->dataType(), cases[i].to) << "field " << i;
        EXPECT_EQ(ds.fieldDefs()[i].dataType, cases[i].to) << "def " << i;
    }
}

TEST(DataSetFields, DefinitionsCarryScaleLengthAndAttributes)
{
    // Given a hidden key, a fixed required code, a scale-6 decimal and a long text
    FieldInfo hidden = fieldInfo(QStringLiteral("l_key"), FieldType::Int32);
    // Hiding takes away the field object but not the definition, so field indexes and definition
    // indexes drift apart from this column on.
    hidden.hidden = true;
    FieldInfo code = fieldInfo(QStringLiteral("c_flag"), FieldType::Text);
    code.fixedLength = true;
    code.maybeNull = false;
    code.maxLength = 1;
    FieldInfo name = fieldInfo(QStringLiteral("vc_name"), FieldType::Text);
    name.maxLength = 100;
    DataSet ds;
    // For the decimal column, 20 is the precision and 6 the number of decimals.
    ds.setRecordset(Recordset::create({hidden, code, fieldInfo(QStringLiteral("en_x"), FieldType::Decimal, 20, 6), name}));

    // Then every column has a definition, the hidden one without a field
    ASSERT_EQ(ds.fieldDefs().size(), 4);
    // Names are looked up without regard to case.
    const FieldDef *key = ds.findFieldDef(QStringLiteral("L_KEY"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->attributes, unsigned(faHiddenCol));
    EXPECT_EQ(ds.findField(QStringLiteral("l_key")), nullptr);
    EXPECT_EQ(ds.fieldCount(), 3);
    // c_flag is field 0 though it is column 1, as the hidden key before it has no field.
    EXPECT_EQ(ds.field(0)->fieldName(), QStringLiteral("c_flag"));
    // The comparison is for the exact set of bits: fixedLength gives faFixed, and maybeNull set to
    // false gives faRequired.
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("c_flag"))->attributes, unsigned(faFixed | faRequired));
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("c_flag"))->size, 1);
    const FieldDef *x = ds.findFieldDef(QStringLiteral("en_x"));
    EXPECT_EQ(x->dataType, DataType::BCD);
    // size means different things by type: for a decimal it is the number of decimals, for a text
    // the maximum length.
    EXPECT_EQ(x->size, 6);
    EXPECT_EQ(x->precision, 20);
    EXPECT_EQ(x->attributes, 0u);
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("vc_name"))->size, 100);
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("nope")), nullptr);
}

TEST_F(DataSetTest, OpensOnTheFirstRecord)
{
    EXPECT_TRUE(ds.active());
    EXPECT_FALSE(ds.isEmpty());
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.recNo(), 1);
    // Right after opening the data set counts as being at the beginning, before any call to first.
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    // The stored cost has six decimals, 10.123456; the field shows it rounded to four.
    EXPECT_EQ(rowText(ds), QStringLiteral("1|600000|10.1235|100"));
    EXPECT_EQ(ds.fieldValues(QStringLiteral("VC_ZQDM")), Variant(u"600000"));
}

TEST(DataSetState, ClosedAndEmptyDataSets)
{
    DataSet ds;
    EXPECT_FALSE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    // -1 stands for no current record, in a closed data set and in an empty one.
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_EQ(ds.recordCount(), 0);
    // eof is true without any record, so a loop that runs until eof does not enter its body.
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.bookmark(), -1);
    EXPECT_EQ(ds.fieldCount(), 0);
    // open needs a record set to open; none has been given yet.
    EXPECT_THROW(ds.open(), DataError);
    EXPECT_THROW(ds.next(), DataError);
    EXPECT_THROW(ds.locate(QStringLiteral("l_id"), 1), DataError);
    EXPECT_THROW(ds.setSort(QStringLiteral("l_id")), DataError);

    ds.setRecordset(Recordset::create({fieldInfo(QStringLiteral("l_id"), FieldType::Int32)}));
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    // Open but without rows: a search simply finds nothing, where the closed data set threw.
    EXPECT_FALSE(ds.locate(QStringLiteral("l_id"), 1));
    ds.next(); // nothing to move to, no error
    // The field exists, but reading a value takes a current record.
    EXPECT_THROW(ds.field(0)->value(), DataError);
}

TEST_F(DataSetTest, ErrorsNameTheField)
{
    try {
        ds.fieldByName(QStringLiteral("vc_missing"));
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(u"vc_missing")) << e.message().toStdString();
    }
    // Fetched before closing, because afterwards the lookup itself throws.
    Field *code = ds.fieldByName(QStringLiteral("vc_zqdm"));
    ds.close();
    EXPECT_FALSE(ds.active());
    try {
        // The field object outlives the closing and still knows its name, which is how the message
        // can contain it.
        code->value();
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.message().contains(u"vc_zqdm")) << e.message().toStdString();
    }
    EXPECT_THROW(ds.fieldByName(QStringLiteral("vc_zqdm")), DataError);
    EXPECT_THROW(ds.field(0), DataError);

    // Reopening over the same record set gives the same field object back.
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("vc_zqdm")), code);
    EXPECT_EQ(code->asString(), QStringLiteral("600000"));
}

// ---- navigation ----

TEST_F(DataSetTest, RecNoReadWriteAndBounds)
{
    struct Case { int set; int expect; };
    // The cases build on one another. After 5 has been set, 0, 6 and -1 are outside the five
    // records and are ignored, so the position stays at 5 until the last case moves it to 1.
    const Case cases[] = {{3, 3}, {5, 5}, {0, 5}, {6, 5}, {-1, 5}, {1, 1}};
    for (const Case &c : cases) {
        ds.setRecNo(c.set);
        EXPECT_EQ(ds.recNo(), c.expect) << "setRecNo(" << c.set << ")";
    }
    ds.setRecNo(4);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->asInteger(), 4);
    EXPECT_EQ(rs->absolutePosition(), 4); // the record set's cursor is the current record
}

TEST_F(DataSetTest, WalksWithNextUntilEofAndBackWithPrior)
{
    QList<qint64> ids;
    // eof does not turn true on reaching record 5 but on the next() that finds no record after it.
    // That is why the body still runs for the last record.
    for (ds.first(); !ds.eof(); ds.next())
        ids << ds.fieldByName(QStringLiteral("l_id"))->asInteger();
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ds.recNo(), 5); // Next past the end keeps the last record current

    ids.clear();
    // The same the other way round: last() leaves bof false, and it turns true when prior() is
    // tried on record 1.
    for (ds.last(); !ds.bof(); ds.prior())
        ids << ds.fieldByName(QStringLiteral("l_id"))->asInteger();
    EXPECT_EQ(ids, (QList<qint64>{5, 4, 3, 2, 1}));
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(DataSetTest, BookmarksReturnToTheRecord)
{
    ds.setRecNo(3);
    // A bookmark belongs to the record and not to its position, so it has to survive the sort
    // below.
    const Bookmark b = ds.bookmark();
    EXPECT_TRUE(ds.bookmarkValid(b));
    ds.setSort(QStringLiteral("l_id DESC"));
    // Moves away first. Without this step the position left by the sort could already be the right
    // one, and gotoBookmark would prove nothing.
    ds.first();
    ds.gotoBookmark(b);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->asInteger(), 3);
    // Five ids in descending order put id 3 in the middle again, so the number is the same as
    // before the sort.
    EXPECT_EQ(ds.recNo(), 3);

    // A deleted row's bookmark is no longer valid.
    rs->deleteCurrent();
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_THROW(ds.gotoBookmark(b), DataError);
    // -1 is what bookmark() gives on a closed data set, so it must not pass for a record.
    EXPECT_FALSE(ds.bookmarkValid(-1));
}

TEST_F(DataSetTest, ValueAtReadsAnyRecordWithoutMoving)
{
    ds.setRecNo(2);
    Field *cb = ds.fieldByName(QStringLiteral("en_cb"));
    // Records count from 1, and the value is rounded to four decimals just as value() does for the
    // current record.
    EXPECT_EQ(cb->valueAt(1), Variant(dec("10.1235")));
    EXPECT_TRUE(cb->valueAt(4).isNull());
    EXPECT_EQ(cb->displayTextAt(3), QStringLiteral("-1.0001"));
    EXPECT_EQ(ds.recNo(), 2);
    // With five records, 0 and 6 are the nearest numbers outside the range. Here they throw,
    // whereas setRecNo ignores them.
    EXPECT_THROW(cb->valueAt(0), DataError);
    EXPECT_THROW(cb->valueAt(6), DataError);
}

// ---- decimals ----

TEST_F(DataSetTest, DecimalFieldsGiveFourDecimalsTheRecordSetKeepsTheExactValue)
{
    Field *cb = ds.fieldByName(QStringLiteral("en_cb"));
    EXPECT_EQ(cb->dataType(), DataType::BCD);
    // The definition still reports the column's own six decimals; the limit of four applies to the
    // values the field hands out.
    EXPECT_EQ(ds.findFieldDef(QStringLiteral("en_cb"))->size, 6);
    const Variant v = cb->value();
    ASSERT_EQ(v.type(), Variant::Type::Decimal);
    EXPECT_EQ(v.toDecimal().scale(), 4);
    EXPECT_EQ(v.toDecimal().toString(), QStringLiteral("10.1235"));
    // Code that needs the exact figure has to ask the record set.
    EXPECT_EQ(rs->value(QStringLiteral("en_cb")).toDecimal().toString(), QStringLiteral("10.123456"));

    // Half away from zero on negatives too: -1.00005 -> -1.0001.
    ds.setRecNo(3);
    EXPECT_EQ(cb->value().toDecimal().toString(), QStringLiteral("-1.0001"));
    EXPECT_EQ(cb->asString(), QStringLiteral("-1.0001"));
    EXPECT_EQ(cb->asInteger(), -1);
    // The float comes from the rounded value as well, so it is -1.0001 and not -1.00005.
    EXPECT_DOUBLE_EQ(cb->asFloat(), -1.0001);
}

TEST(DataSetDecimals, CurrencyFieldsHoldFourDecimals)
{
    DataSet ds;
    ds.setRecordset(recordset({fieldInfo(QStringLiteral("en_je"), FieldType::Currency)},
                              {{dec("1234.5")}, {2.5}}));
    Field *je = ds.field(0);
    EXPECT_EQ(je->dataType(), DataType::Currency);
    // The value carries four decimals, but its text drops the trailing zeros: 1234.5, not
    // 1234.5000.
    EXPECT_EQ(je->value().toDecimal().scale(), 4);
    EXPECT_EQ(je->value(), Variant(dec("1234.5")));
    EXPECT_EQ(je->asString(), QStringLiteral("1234.5"));
    // Variant::toInt64 differs from this, as it cuts the fraction off.
    EXPECT_EQ(je->asInteger(), 1235); // rounds half away from zero
    je->setDisplayFormat(QStringLiteral(",##0.00"));
    // The format touches the display text alone: it groups thousands and pads to two decimals,
    // while value() stays as it was.
    EXPECT_EQ(je->displayText(), QStringLiteral("1,234.50"));
    ds.next();
    // A double put into a currency column comes back as a decimal.
    EXPECT_EQ(je->value(), Variant(dec("2.5")));
}

// ---- Locate ----

TEST_F(DataSetTest, LocateTable)
{
    // One search and its expected result. A single field takes a plain key, several fields take an
    // array with one key per name.
    struct Case {
        const char *name;
        QString fields;
        Variant keys;
        unsigned options;
        int found; // record number, 0 for not found
    };
    // Numbers match by value across types, and a number also finds a text column holding the same
    // digits. Decimals are compared with the stored 10.123456, so the displayed 10.1235 finds
    // nothing. Where case is ignored, ABC matches records 3 and 4, and the first of them wins.
    const Case cases[] = {
        {"integer", QStringLiteral("l_id"), 3, 0, 3},
        {"integer as double", QStringLiteral("l_id"), 4.0, 0, 4},
        {"integer as decimal", QStringLiteral("L_ID"), dec("2.000"), 0, 2},
        {"integer as text", QStringLiteral("l_id"), u"5", 0, 5},
        {"int64 by integer", QStringLiteral("l_sl"), 300, 0, 3},
        {"missing integer", QStringLiteral("l_id"), 9, 0, 0},
        {"text exact case", QStringLiteral("vc_zqdm"), u"abc", 0, 4},
        {"text other case needs the option", QStringLiteral("vc_zqdm"), u"ABC", 0, 0},
        {"text case-insensitive finds the first", QStringLiteral("vc_zqdm"), u"ABC", loCaseInsensitive, 3},
        {"whole values only", QStringLiteral("vc_zqdm"), u"6000", 0, 0},
        {"partial key", QStringLiteral("vc_zqdm"), u"6000", loPartialKey, 1},
        {"partial key and case", QStringLiteral("vc_zqdm"), u"AB", loPartialKey | loCaseInsensitive, 3},
        {"number key on a text field", QStringLiteral("vc_zqdm"), 300001, 0, 5},
        {"exact decimal beyond four places", QStringLiteral("en_cb"), dec("10.123456"), 0, 1},
        {"currency rounding does not match", QStringLiteral("en_cb"), dec("10.1235"), 0, 0},
        {"decimal by double", QStringLiteral("en_cb"), 2.5, 0, 2},
        {"Null matches Null", QStringLiteral("en_cb"), Variant::null(), 0, 4},
        {"two fields", QStringLiteral("l_id;vc_zqdm"), QList<Variant>{4, u"ABC"}, loCaseInsensitive, 4},
        {"two fields, blanks around names", QStringLiteral(" vc_zqdm ; l_sl "), QList<Variant>{u"Abc", qint64(300)}, 0, 3},
        {"two fields, one differs", QStringLiteral("l_id;vc_zqdm"), QList<Variant>{3, u"000001"}, 0, 0},
        {"two fields with Null", QStringLiteral("vc_zqdm;l_sl"), QList<Variant>{u"abc", Variant::null()}, 0, 4},
        {"one-element array for one field", QStringLiteral("l_id"), QList<Variant>{2}, 0, 2},
    };
    for (const Case &c : cases) {
        // Starting on record 2 shows two things: a failed search leaves the position at 2, and a
        // match on record 1 proves that the search does not just run forward from the current
        // record.
        ds.setRecNo(2);
        // Several keys at once, a key twice among them, answer as one locate each.
        const Variant missing = c.keys.isArray() ? Variant(QList<Variant>(c.keys.count(), 9999)) : Variant(9999);
        // The answers come in the order of the keys, with 0 for one that is not found. The key
        // given twice must be answered in both places, and 9999, repeated for each field, stands
        // for the miss.
        EXPECT_EQ(ds.locateAll(c.fields, {c.keys, missing, c.keys}, c.options), (QList<int>{c.found, 0, c.found}))
            << c.name;
        EXPECT_EQ(ds.recNo(), 2) << c.name << " (locateAll does not move)";
        // locate runs after locateAll from the same position, so both have to agree on the same
        // record.
        const bool found = ds.locate(c.fields, c.keys, c.options);
        EXPECT_EQ(found, c.found > 0) << c.name;
        EXPECT_EQ(ds.recNo(), c.found > 0 ? c.found : 2) << c.name << " (not found keeps the position)";
    }
}

TEST_F(DataSetTest, LocateErrors)
{
    ds.setRecNo(2);
    EXPECT_THROW(ds.locate(QStringLiteral("l_nope"), 1), DataError);
    // Two field names need an array of keys; a single value is an error and not a search on the
    // first field.
    EXPECT_THROW(ds.locate(QStringLiteral("l_id;vc_zqdm"), 1), DataError);
    EXPECT_THROW(ds.locate(QStringLiteral("l_id;vc_zqdm"), QList<Variant>{1}), DataError);
    EXPECT_THROW(ds.locateAll(QStringLiteral("l_nope"), {1}), DataError);
    // The first key has the right shape and the second has not. The whole call throws instead of
    // reporting the bad key as not found.
    EXPECT_THROW(ds.locateAll(QStringLiteral("l_id;vc_zqdm"), {QList<Variant>{1, u"a"}, 1}), DataError);
    // None of the failed calls has moved the current record.
    EXPECT_EQ(ds.recNo(), 2);
}

TEST(DataSetLocate, FindsByHiddenColumnsAndDates)
{
    FieldInfo key = fieldInfo(QStringLiteral("l_key"), FieldType::Int32);
    key.hidden = true;
    const double day = toDayNumber(QDate(2024, 3, 1));
    DataSet ds;
    ds.setRecordset(recordset({key, fieldInfo(QStringLiteral("d_ywrq"), FieldType::Date)},
                              {{10, Variant::dateTime(day - 1)}, {20, Variant::dateTime(day)}}));
    // The hidden column has no field object, yet it can be searched by name.
    EXPECT_TRUE(ds.locate(QStringLiteral("l_key"), 20));
    EXPECT_EQ(ds.recNo(), 2);
    // Back to record 1 before the next search, so that ending on record 2 shows the search has
    // moved.
    ds.first();
    EXPECT_TRUE(ds.locate(QStringLiteral("d_ywrq"), Variant::dateTime(day)));
    EXPECT_EQ(ds.recNo(), 2);
    ds.first();
    EXPECT_TRUE(ds.locate(QStringLiteral("d_ywrq"), u"2024-03-01"));
    EXPECT_EQ(ds.recNo(), 2);
    // A date column takes a date text, a date or a bare day number, here all for the same two
    // days. A boolean or a text that is no date finds nothing and does not throw.
    EXPECT_EQ(ds.locateAll(QStringLiteral("d_ywrq"), {u"2024-03-01", Variant::dateTime(day - 1), day, true, u"x"}),
              (QList<int>{2, 1, 2, 0, 0}));
    // On an integer column a text key is read as a number, so 20.0 finds 20.
    EXPECT_EQ(ds.locateAll(QStringLiteral("l_key"), {20, 10.0, u"10", u"20.0", 30}), (QList<int>{2, 1, 1, 2, 0}));
}

// ---- sort ----

TEST_F(DataSetTest, SortKeepsTheCurrentRecord)
{
    Spy spy;
    spy.watch(ds);
    ds.setRecNo(2); // l_id 2, vc_zqdm 000001
    // Clears the count after the move, so that the next check sees nothing but what the sort sent.
    spy = {};
    ds.setSort(QStringLiteral("vc_zqdm"));
    EXPECT_EQ(ds.sort(), QStringLiteral("vc_zqdm"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->asInteger(), 2);
    EXPECT_EQ(ds.recNo(), 1); // 000001 sorts first
    // However many rows change places, a sort is one dataChanged.
    EXPECT_EQ(spy.data, 1);

    ds.setRecNo(3);
    // The id is read instead of written out, because record 3 is now the third in code order.
    const qint64 id = ds.fieldByName(QStringLiteral("l_id"))->asInteger();
    ds.setSort(QStringLiteral("l_id DESC"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->asInteger(), id);
    // In descending order of the ids 1 to 5, id n stands at position 6 - n.
    EXPECT_EQ(ds.recNo(), 6 - int(id));
    QList<qint64> order;
    // valueAt reads the new order without moving the current record, which is checked again below.
    for (int r = 1; r <= ds.recordCount(); ++r)
        order << ds.fieldByName(QStringLiteral("l_id"))->valueAt(r).toInt64();
    EXPECT_EQ(order, (QList<qint64>{5, 4, 3, 2, 1}));

    // A bad sort string changes nothing.
    EXPECT_THROW(ds.setSort(QStringLiteral("vc_nope")), DataError);
    EXPECT_EQ(ds.sort(), QStringLiteral("l_id DESC"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->asInteger(), id);
}

// ---- notifications ----

TEST_F(DataSetTest, SignalsForMovesFieldsAndData)
{
    Spy spy;
    spy.watch(ds);
    ds.setRecNo(3);
    ds.setRecNo(3); // no move, no signal
    ds.next();
    ds.last();
    ds.next(); // already last
    // The three that count are the moves to 3, to 4 and to 5. Setting 3 again and calling next on
    // the last record change nothing.
    EXPECT_EQ(spy.record, 3);
    EXPECT_EQ(spy.data, 0);

    Field *cb = ds.fieldByName(QStringLiteral("en_cb"));
    cb->setDisplayFormat(QStringLiteral(",##0.00"));
    // The same format a second time sends no signal, so format, label and visibility make the
    // three counted below.
    cb->setDisplayFormat(QStringLiteral(",##0.00"));
    cb->setDisplayLabel(QStringLiteral("成本"));
    cb->setVisible(false);
    EXPECT_EQ(spy.fields, 3);
    EXPECT_EQ(cb->displayLabel(), QStringLiteral("成本"));
    // Until a label is set, the field's name serves as its label.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("l_id"))->displayLabel(), QStringLiteral("l_id"));

    ds.close();
    ds.open();
    ds.resync();
    // Closing, opening and resync send one signal each.
    EXPECT_EQ(spy.data, 3);
}

TEST_F(DataSetTest, DisableControlsNestsAndNotifiesOnce)
{
    Spy spy;
    spy.watch(ds);
    {
        ControlsDisabled outer(&ds);
        // The depth is now 2: one from the scope object and one from this call.
        ds.disableControls();
        EXPECT_TRUE(ds.controlsDisabled());
        // The empty body is enough: the walk alone would send a recordChanged for each step if
        // signals were not held back.
        for (ds.first(); !ds.eof(); ds.next()) {
        }
        ds.setSort(QStringLiteral("l_id DESC"));
        ds.fieldByName(QStringLiteral("l_id"))->setVisible(false);
        ds.enableControls();
        // enableControls has undone the inner call, and the scope object still holds the other
        // one.
        EXPECT_TRUE(ds.controlsDisabled());
        EXPECT_EQ(spy.data + spy.record + spy.fields, 0);
    }
    EXPECT_FALSE(ds.controlsDisabled());
    // The moves, the sort and the change of visibility come out as a single dataChanged that
    // stands for them all, so the two finer signals are not sent afterwards.
    EXPECT_EQ(spy.data, 1);
    EXPECT_EQ(spy.record, 0);
    EXPECT_EQ(spy.fields, 0);

    // Nothing happened: nothing to tell. An unmatched enable is ignored.
    spy = {};
    ds.disableControls();
    ds.enableControls();
    // One call more than was disabled. The depth stays at 0, or the next disableControls would
    // have no effect.
    ds.enableControls();
    EXPECT_EQ(spy.data, 0);
    EXPECT_FALSE(ds.controlsDisabled());

    // A move of the record set's own cursor behind the data set's back is noticed too.
    ds.disableControls();
    // A real move: the walk above ended on id 5, which the descending sort put at position 1, and
    // moveLast goes to position 5.
    rs->moveLast();
    ds.enableControls();
    EXPECT_EQ(spy.data, 1);
}

TEST(DataSetSwap, NewRecordSetRebuildsFieldsAndTellsControls)
{
    DataSet ds;
    Spy spy;
    spy.watch(ds);
    ds.setRecordset(holdings());
    EXPECT_EQ(spy.data, 1);
    // Both pointers are kept across the swaps below, to check what becomes of field objects whose
    // column stays or goes.
    Field *id = ds.fieldByName(QStringLiteral("l_id"));
    Field *cb = ds.fieldByName(QStringLiteral("en_cb"));
    cb->setDisplayFormat(QStringLiteral("0.00"));
    // Leaves the first record, so that recNo 1 after the swap shows that the position was reset.
    ds.setRecNo(3);

    // Given another record set with l_id kept (now a text) and en_cb gone
    RecordsetPtr other = recordset({fieldInfo(QStringLiteral("vc_name"), FieldType::Text),
                                    fieldInfo(QStringLiteral("L_ID"), FieldType::Text)},
                                   {{u"x", u"a1"}, {u"y", u"a2"}});
    spy = {};
    ds.setRecordset(other);
    EXPECT_EQ(spy.data, 1);
    // The jump from record 3 back to 1 is part of the swap and sends no recordChanged of its own.
    EXPECT_EQ(spy.record, 0);
    ASSERT_EQ(ds.fieldCount(), 2);
    EXPECT_EQ(ds.recNo(), 1);
    // The column is now written L_ID and stands second; the match by name ignores case and
    // position.
    EXPECT_EQ(ds.field(1), id); // same name, same object, new definition
    EXPECT_EQ(id->index(), 1);
    EXPECT_EQ(id->dataType(), DataType::WideString);
    EXPECT_EQ(id->asString(), QStringLiteral("a1"));
    EXPECT_EQ(ds.findField(QStringLiteral("en_cb")), nullptr);
    EXPECT_THROW(cb->value(), DataError); // the old pointer is safe, just no longer readable
    // -1 marks a field whose column is not in the current record set.
    EXPECT_EQ(cb->recordsetColumn(), -1);

    // Reopening resets field settings, as a fresh field would have them.
    ds.setRecordset(holdings());
    // The object was kept while its column was absent, so the old pointer works again.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("en_cb")), cb);
    EXPECT_TRUE(cb->displayFormat().isEmpty());

    spy = {};
    // A null record set closes the data set and leaves no fields behind. This sends one signal,
    // and doing it again sends none.
    ds.setRecordset(nullptr);
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.fieldCount(), 0);
    EXPECT_EQ(spy.data, 1);
    ds.setRecordset(nullptr); // already closed
    EXPECT_EQ(spy.data, 1);
}

// ---- the painted record ----

TEST_F(DataSetTest, PaintRecordScopeReadsThePaintedRecordAndRestores)
{
    ds.setRecNo(2);
    Field *id = ds.fieldByName(QStringLiteral("l_id"));
    {
        PaintRecordScope paint(ds, 4);
        // While the scope lives, recNo and the field values answer for the painted record, so
        // drawing code can use the ordinary calls.
        EXPECT_EQ(ds.recNo(), 4);
        EXPECT_EQ(id->asInteger(), 4);
        EXPECT_EQ(ds.fieldValues(QStringLiteral("vc_zqdm")), Variant(u"abc"));
        {
            PaintRecordScope inner(ds, 5);
            EXPECT_EQ(ds.activeRecordOverride(), 5);
            EXPECT_EQ(id->asInteger(), 5);
        }
        // The inner scope put back the 4 it had found and not 0, so scopes have to end in the
        // reverse order of their creation.
        EXPECT_EQ(id->asInteger(), 4);
        EXPECT_EQ(rs->absolutePosition(), 2); // the cursor never moved
    }
    // 0 means that no record is being painted; records count from 1, so it cannot be mistaken for
    // one.
    EXPECT_EQ(ds.activeRecordOverride(), 0);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(id->asInteger(), 2);
}

// ---- the data source ----

TEST(DataSourceTest, RelaysSignalsAndFollowsTheDataSetsDestruction)
{
    DataSource src;
    Spy spy;
    spy.watch(src);
    // Held by a pointer so that the test can destroy the data set while the source still refers to
    // it.
    auto ds = std::make_unique<DataSet>();
    src.setDataSet(ds.get());
    src.setDataSet(ds.get()); // the same again: nothing
    EXPECT_EQ(spy.dataSet, 1);
    EXPECT_EQ(src.dataSet(), ds.get());

    ds->setRecordset(holdings());
    ds->next();
    ds->field(0)->setDisplayLabel(QStringLiteral("编号"));
    EXPECT_EQ(spy.data, 1);
    EXPECT_EQ(spy.record, 1);
    // One signal each from opening, moving and relabelling, passed on by the source without
    // doubling. Setting the same data set twice has not connected it twice.
    EXPECT_EQ(spy.fields, 1);

    ds.reset();
    // The source does not own the data set. It drops its pointer when the data set is destroyed
    // and reports that as a change of data set.
    EXPECT_EQ(src.dataSet(), nullptr);
    EXPECT_EQ(spy.dataSet, 2);

    // Rebinding: the old data set is no longer heard.
    DataSet a;
    DataSet b;
    src.setDataSet(&a);
    src.setDataSet(&b);
    // Clears the counts of the two rebindings, so what follows is counted from 0.
    spy = {};
    a.setRecordset(holdings());
    EXPECT_EQ(spy.data, 0);
    b.setRecordset(holdings());
    EXPECT_EQ(spy.data, 1);
    src.setDataSet(nullptr);
    // Unbinding counts as a change of data set too.
    EXPECT_EQ(spy.dataSet, 1);
}

} // namespace
