/*
 * Pins down how StringList turns delimited text into items and back, how it handles lines and
 * lookup, and when it reports changes. The delimiter is a setting of the list and has to be in
 * place before text is split or joined with it. Changes made inside an UpdateBracket are counted
 * by nesting depth and reported once, when the outermost bracket closes.
 */
#include "platform/data/StringList.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

// One row of the splitting table; name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct SplitCase {
    const char *name;
    QString text;
    QChar delimiter;
    QStringList items;
};

class DelimitedText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DelimitedText, ReadsThePlatformWay)
{
    const SplitCase &c = GetParam();
    StringList list;
    // The delimiter goes first, because setDelimitedText splits with the one in force at that
    // moment.
    list.setDelimiter(c.delimiter);
    list.setDelimitedText(c.text);
    EXPECT_EQ(list.items(), c.items) << list.items().join(u'|').toStdString();
}

// Blanks, tabs and line ends separate items just as the comma does, and those around a delimiter
// add no items. Two delimiters in a row, or one at either end, do give an empty item, while a text
// of nothing but blanks gives none. Inside quotes delimiters and blanks are plain text, a doubled
// quote stands for one, and a missing closing quote ends with the text.
INSTANTIATE_TEST_SUITE_P(Table, DelimitedText, ::testing::Values(
    SplitCase{"Single", u"l_id"_qs, u',', {u"l_id"_qs}},
    SplitCase{"TwoKeys", u"L_ZTBH,VC_ZQDM"_qs, u',', {u"L_ZTBH"_qs, u"VC_ZQDM"_qs}},
    SplitCase{"Pair", u"a,b"_qs, u',', {u"a"_qs, u"b"_qs}},
    SplitCase{"Semicolons", u"Width=30;Title=选择;Checkbox=true"_qs, u';', {u"Width=30"_qs, u"Title=选择"_qs, u"Checkbox=true"_qs}},
    SplitCase{"CommaInsideSemicolonList", u"WIDTH=30,TITLE=X;INDEX=1"_qs, u';', {u"WIDTH=30,TITLE=X"_qs, u"INDEX=1"_qs}},
    SplitCase{"BlanksSeparate", u"a b"_qs, u',', {u"a"_qs, u"b"_qs}},
    SplitCase{"LeadingAndAroundBlanks", u"  a , b  "_qs, u',', {u"a"_qs, u"b"_qs}},
    SplitCase{"TabsAndNewlines", u"a\tb\nc"_qs, u',', {u"a"_qs, u"b"_qs, u"c"_qs}},
    SplitCase{"EmptyBetween", u"a,,b"_qs, u',', {u"a"_qs, QString(), u"b"_qs}},
    SplitCase{"TrailingDelimiter", u"a,b,"_qs, u',', {u"a"_qs, u"b"_qs, QString()}},
    SplitCase{"LeadingDelimiter", u",a"_qs, u',', {QString(), u"a"_qs}},
    SplitCase{"Quoted", u"\"x y\",z"_qs, u',', {u"x y"_qs, u"z"_qs}},
    SplitCase{"DoubledQuote", u"\"say \"\"hi\"\"\""_qs, u',', {u"say \"hi\""_qs}},
    SplitCase{"QuotedDelimiter", u"\"a,b\",c"_qs, u',', {u"a,b"_qs, u"c"_qs}},
    SplitCase{"UnclosedQuote", u"\"abc"_qs, u',', {u"abc"_qs}},
    SplitCase{"Empty", QString(), u',', {}},
    SplitCase{"OnlyBlanks", u"   "_qs, u',', {}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(StringList, WritesWhatItReads)
{
    StringList list(QStringList{u"a"_qs, u"b c"_qs, u"d,e"_qs, u"q\"x"_qs, QString()});
    // Items with a blank, a comma or a quote are quoted. The empty last item needs no quotes here,
    // as the trailing comma already stands for it.
    EXPECT_EQ(list.commaText(), u"a,\"b c\",\"d,e\",\"q\"\"x\","_qs);
    StringList back;
    back.setCommaText(list.commaText());
    EXPECT_EQ(back.items(), list.items());
}

TEST(StringList, EmptyItemsSurviveABlankDelimiter)
{
    // A blank delimiter reads as blanks between items: empty items must come back quoted.
    const QStringList items{QString(), u"a"_qs, QString(), QString(), u"b c"_qs, QString()};
    for (const QChar delimiter : {QChar(u' '), QChar(u'\n'), QChar(u'\t'), QChar(u',')}) {
        StringList list(items);
        list.setDelimiter(delimiter);
        StringList back;
        back.setDelimiter(delimiter);
        // Reader and writer must use the same delimiter, or the text would split in other places.
        back.setDelimitedText(list.delimitedText());
        EXPECT_EQ(back.items(), items) << list.delimitedText().toStdString();
    }
}

TEST(StringList, LinesAndCaseInsensitiveLookup)
{
    StringList list;
    // The final line end closes the third line and starts no fourth item.
    list.setText(u"one\r\ntwo\nthree\n"_qs);
    EXPECT_EQ(list.items(), (QStringList{u"one"_qs, u"two"_qs, u"three"_qs}));
    // The kind of line end is not remembered: \r\n comes back as \n.
    EXPECT_EQ(list.text(), u"one\ntwo\nthree\n"_qs);
    EXPECT_EQ(list.indexOf(u"TWO"_qs), 1);
    list.setCaseSensitive(true);
    EXPECT_EQ(list.indexOf(u"TWO"_qs), -1);
}

TEST(StringList, UpdateBracketsBatchNotifications)
{
    StringList list;
    int changes = 0;
    QObject::connect(&list, &StringList::changed, [&] { ++changes; });

    list.add(u"a"_qs);
    EXPECT_EQ(changes, 1);

    // Given nested brackets, when several changes happen inside, then one notification
    // arrives when the outer bracket closes.
    {
        UpdateBracket outer(list);
        list.add(u"b"_qs);
        {
            UpdateBracket inner(list);
            list.setDelimitedText(u"x,y"_qs);
            // The list is now x, y, so this leaves y alone.
            list.remove(0);
        }
        EXPECT_EQ(changes, 1);
        // The inner bracket has closed and taken the depth from 2 to 1, which is why nothing has
        // been reported yet.
        EXPECT_EQ(list.updateCount(), 1);
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.items(), QStringList{u"y"_qs});

    // A bracket without changes stays silent; an unbalanced endUpdate does no harm.
    {
        UpdateBracket idle(list);
    }
    list.endUpdate();
    EXPECT_EQ(changes, 2);
    // The extra endUpdate stops at 0; a negative depth would upset the brackets that follow.
    EXPECT_EQ(list.updateCount(), 0);
}

} // namespace
