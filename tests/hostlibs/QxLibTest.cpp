// The utility library: value combo box, variant list, ini reading and small functions.

#include "tests/support/TestDates.h"

#include "hostlibs/qxlib/qxLib.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using plat::Variant;

namespace {

// ---- TqxComboBoxValue ------------------------------------------------------------------

QStringList entries(const QComboBox &box)
{
    // Reads what the widget itself shows, to be compared with the box's Items() list.
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

class ComboBoxValue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value 7 at index 2 keeps values and positions apart, so a mix-up of the two shows in
        // the tests.
        box.AddItemValue(QStringLiteral("甲"), QStringLiteral("1"));
        box.AddItemValue(QStringLiteral("乙"), QStringLiteral("2"));
        box.AddItemValue(QStringLiteral("丙"), QStringLiteral("7"));
    }
    TqxComboBoxValue box;
};

TEST_F(ComboBoxValue, AddItemValueAppendsToBothListsAndTheEntries)
{
    EXPECT_EQ(box.Items().items(), QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(box.Values().items(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")}));
    EXPECT_EQ(entries(box), box.Items().items());
    EXPECT_EQ(box.Style(), TqxComboBoxValue::csDropDownList);
}

TEST_F(ComboBoxValue, ValueReadsTheSelectedEntrysValue)
{
    box.SetItemIndex(1);
    EXPECT_EQ(box.Value().toString(), QStringLiteral("2"));
    EXPECT_EQ(box.Value().toInt(), 2);
    // -1 means no selection. The value is then an empty variant, which still converts, to empty
    // text and to 0.
    box.SetItemIndex(-1);
    EXPECT_TRUE(box.Value().isEmpty());
    EXPECT_EQ(box.Value().toString(), QString());
    EXPECT_EQ(box.Value().toInt(), 0);
}

TEST_F(ComboBoxValue, WritingValueSelectsByValueOrNothing)
{
    struct Case {
        const char *name;
        Variant value;
        int index;
    };
    // The integer 7 finds the text "7", so the kind of the variant does not have to match. A
    // caption does not select its entry, and Null matches none.
    const Case cases[] = {
        {"text", Variant(QStringLiteral("2")), 1},
        {"integer", Variant(7), 2},
        {"missing", Variant(QStringLiteral("9")), -1},
        {"caption is no value", Variant(QStringLiteral("甲")), -1},
        {"null", Variant::null(), -1},
    };
    for (const Case &c : cases) {
        // Each case starts with an entry selected, so an expected -1 shows that writing an unknown
        // value clears the selection and does not merely leave it alone.
        box.SetItemIndex(0);
        box.SetValue(c.value);
        EXPECT_EQ(box.ItemIndex(), c.index) << c.name;
        // The box's own index and that of the underlying Qt widget must agree.
        EXPECT_EQ(box.currentIndex(), c.index) << c.name;
    }
}

TEST_F(ComboBoxValue, ChangingItemsRepopulatesAndKeepsTheIndexWhilePossible)
{
    box.SetItemIndex(2);
    // Inserting in front of both lists, as callers put an "all" entry first
    box.Values().insert(0, QStringLiteral("0"));
    // The entry goes into both lists at the same place; a value belongs to a caption only by its
    // position.
    box.Items().insert(0, QStringLiteral("<全部>"));
    EXPECT_EQ(entries(box).front(), QStringLiteral("<全部>"));
    EXPECT_EQ(box.count(), 4);
    // The index is kept, not the entry: 2 stood for 丙 with value 7 and now stands for 乙 with value
    // 2. Callers who want the same entry have to select it again.
    EXPECT_EQ(box.ItemIndex(), 2);
    // Fewer entries than the index: nothing selected
    box.Items().assign({QStringLiteral("x")});
    EXPECT_EQ(entries(box), QStringList({QStringLiteral("x")}));
    // Index 2 does not exist in a list of one, and the selection is dropped instead of moving to
    // the last entry.
    EXPECT_EQ(box.ItemIndex(), -1);
    box.Items().clear();
    box.Values().clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(box.Value().isEmpty());
}

TEST_F(ComboBoxValue, AnUpdateBracketRepopulatesOnceWhenItCloses)
{
    QSignalSpy spy(&box.Items(), &plat::StringList::changed);
    {
        // Holds back the change signal of the list until the closing brace.
        const plat::UpdateBracket bracket(box.Items());
        box.Items().clear();
        box.Items().add(QStringLiteral("a"));
        box.Items().add(QStringLiteral("b"));
        // The list already holds a and b, but the widget still shows the three entries from SetUp.
        EXPECT_EQ(box.count(), 3) << "no repaint inside the bracket";
    }
    // One clear and two adds make three changes but a single signal, and so a single repopulation.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(entries(box), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ComboBoxValue, ComboOperations)
{
    box.SetDropDownCount(16);
    EXPECT_EQ(box.DropDownCount(), 16);
    box.SetItemHeight(13);
    EXPECT_EQ(box.ItemHeight(), 13);
    // The height is kept as a size hint on each entry, which is why entries added later must
    // receive it too, as checked below.
    EXPECT_EQ(box.itemData(0, Qt::SizeHintRole).toSize().height(), 13);
    box.AddItemValue(QStringLiteral("丁"), QStringLiteral("8"));
    EXPECT_EQ(box.itemData(3, Qt::SizeHintRole).toSize().height(), 13);
    // There are four entries now, so 5 is out of range: nothing is selected and the index is not
    // pulled back to 3.
    box.SetItemIndex(5);
    EXPECT_EQ(box.ItemIndex(), -1);
    box.SetStyle(TqxComboBoxValue::csDropDown);
    EXPECT_TRUE(box.isEditable());
}

// ---- TVariantList ----------------------------------------------------------------------

Variant key(int id, const QString &code)
{
    // Builds a new array variant on each call, so finding one in a list depends on equal contents,
    // not on the same object.
    return Variant(QList<Variant>{Variant(id), Variant(code)});
}

TEST(TVariantList, AddGetDeleteCountClear)
{
    TVariantList list;
    EXPECT_EQ(list.Add(Variant(1)), 0);
    EXPECT_EQ(list.Add(Variant(QStringLiteral("b"))), 1);
    EXPECT_EQ(list.Add(Variant(3)), 2);
    // The later elements move down: "b" goes from index 1 to 0 and 3 from 2 to 1, so indexes
    // returned by Add hold only until a Delete in front of them.
    list.Delete(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), Variant(QStringLiteral("b")));
    EXPECT_EQ(list.Get(1), Variant(3));
    // With two elements, 2 is the first index past the end; it throws, as does a negative one.
    EXPECT_THROW(list.Get(2), std::out_of_range);
    EXPECT_THROW(list.Delete(-1), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TVariantList, IndexOfByVariantEquality)
{
    TVariantList list;
    list.Add(Variant(5));
    list.Add(key(1, QStringLiteral("A")));
    list.Add(Variant::null());
    list.Add(key(2, QStringLiteral("B")));
    list.Add(Variant(QStringLiteral("abc")));

    struct Case {
        const char *name;
        Variant value;
        int index;
    };
    // Numbers compare by value across kinds, also inside arrays, so [1.0, "A"] finds [1, "A"].
    // Text compares with case. Arrays must have the same length: [1] is no match for [1, "A"].
    const Case cases[] = {
        {"array read again", key(2, QStringLiteral("B")), 3},
        {"array, number of another kind", Variant(QList<Variant>{Variant(1.0), Variant(QStringLiteral("A"))}), 1},
        {"array, other text case", key(1, QStringLiteral("a")), -1},
        {"array, shorter", Variant(QList<Variant>{Variant(1)}), -1},
        {"double equals integer", Variant(5.0), 0},
        {"null equals null", Variant::null(), 2},
        {"text exact", Variant(QStringLiteral("abc")), 4},
        {"text other case", Variant(QStringLiteral("ABC")), -1},
        {"missing", Variant(6), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.IndexOf(c.value), c.index) << c.name;
}

// ---- ReadIniValue ----------------------------------------------------------------------

TEST(ReadIniValue, ReadsIntegersAsTheProfileFunctionsDo)
{
    struct Case {
        const char *name;
        QString content;
        bool found;
        int value;
    };
    // Lines that are neither a usable header nor a key, put before and after the real section to
    // show that reading goes on past them.
    const QString garbage = QStringLiteral("this is no ini\n=\n[[]\n\x01\x02 nonsense\n");
    // The cases with 99 are those where the caller's value must stay. A number counts only as a
    // whole: "12abc" does not give 12, and 9999999999 is above 2147483647 and is refused, not
    // wrapped. The header without its closing bracket still ends SysInfo, so the key after it is
    // not found.
    const Case cases[] = {
        {"plain", QStringLiteral("[SysInfo]\nAccountDateStep=3\n"), true, 3},
        {"negative", QStringLiteral("[SysInfo]\nAccountDateStep=-2\n"), true, -2},
        {"names in other case", QStringLiteral("[sysinfo]\naccountdatestep=4\n"), true, 4},
        {"blanks and CRLF", QStringLiteral("  [ SysInfo ]  \r\n  AccountDateStep  =  5  \r\n"), true, 5},
        {"quoted", QStringLiteral("[SysInfo]\nAccountDateStep=\"6\"\n"), true, 6},
        {"garbage around", garbage + QStringLiteral("[SysInfo]\nrubbish line\nAccountDateStep=7\n") + garbage, true, 7},
        {"first key wins", QStringLiteral("[SysInfo]\nAccountDateStep=1\nAccountDateStep=2\n"), true, 1},
        {"second section of the name", QStringLiteral("[Other]\nA=1\n[SysInfo]\nAccountDateStep=8\n"), true, 8},
        {"missing key", QStringLiteral("[SysInfo]\nFundID=1\n"), false, 99},
        {"key in another section", QStringLiteral("[Other]\nAccountDateStep=1\n[SysInfo]\n"), false, 99},
        {"missing section", QStringLiteral("AccountDateStep=1\n"), false, 99},
        {"commented out", QStringLiteral("[SysInfo]\n;AccountDateStep=1\n#AccountDateStep=1\n"), false, 99},
        {"not a number", QStringLiteral("[SysInfo]\nAccountDateStep=abc\n"), false, 99},
        {"number with tail", QStringLiteral("[SysInfo]\nAccountDateStep=12abc\n"), false, 99},
        {"empty value", QStringLiteral("[SysInfo]\nAccountDateStep=\n"), false, 99},
        {"beyond 32 bits", QStringLiteral("[SysInfo]\nAccountDateStep=9999999999\n"), false, 99},
        {"broken header closes the section", QStringLiteral("[SysInfo]\n[Other\nAccountDateStep=1\n"), false, 99},
        {"empty file", QString(), false, 99},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("host.ini"));
    for (const Case &c : cases) {
        QFile f(file);
        // The same file serves all cases; truncating keeps the end of a longer earlier content
        // from showing up in the next.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content.toUtf8());
        // Closing writes out the buffer; until then a reader opening the file by name might see it
        // empty or incomplete.
        f.close();
        // 99 occurs as a value in none of the files, so finding it afterwards means the output was
        // left alone.
        int value = 99;
        EXPECT_EQ(ReadIniValue(file, QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), value), c.found)
            << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(ReadIniValue, AMissingFileLeavesTheValue)
{
    QTemporaryDir dir;
    int value = 42;
    EXPECT_FALSE(ReadIniValue(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("SysInfo"),
                              QStringLiteral("FundID"), value));
    EXPECT_EQ(value, 42);
}

TEST(IniFilename, IsTheExecutablesNameWithIniBesideIt)
{
    // The expected name ties this test to the name of the test program: renaming that executable
    // means changing the name here.
    EXPECT_EQ(IniFilename(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_hostlibs.ini")));
}

// ---- small functions -------------------------------------------------------------------

TEST(StrToArray, PiecesBetweenDelimiters)
{
    struct Case {
        QString text;
        QString delimiter;
        QStringList pieces;
    };
    // Empty pieces are kept, also at the end, so "a,,b," gives four. Empty text gives no piece at
    // all, not one empty piece, and an empty delimiter returns the text whole. The delimiter may
    // be longer than one character.
    const Case cases[] = {
        {QStringLiteral("a,b,c"), QStringLiteral(","), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a,,b,"), QStringLiteral(","), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("单"), QStringLiteral(","), {QStringLiteral("单")}},
        {QStringLiteral("x||y"), QStringLiteral("||"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QString(), QStringLiteral(","), {}},
        {QStringLiteral("a,b"), QString(), {QStringLiteral("a,b")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToArray(c.text, c.delimiter), c.pieces) << c.text.toStdString();
}

TEST(IIF, ChoosesByTheCondition)
{
    EXPECT_EQ(IIF(true, Variant(1), Variant(QStringLiteral("b"))), Variant(1));
    EXPECT_EQ(IIF(false, Variant(1), Variant(QStringLiteral("b"))), Variant(QStringLiteral("b")));
    EXPECT_TRUE(IIF(false, Variant(1), Variant::null()).isNull());
}

TEST(qxDateToStr, TheDateWithoutItsTime)
{
    // The fraction for 18:00, .75, must neither show nor round the date up to the 26th.
    EXPECT_EQ(qxDateToStr(testsupport::march25At18()), QStringLiteral("2008-03-25"));
    EXPECT_EQ(qxDateToStr(plat::toDayNumber(QDate(2008, 3, 25))), QStringLiteral("2008-03-25"));
    // Day 2 is 1 January 1900, so day 0 is 30 December 1899.
    EXPECT_EQ(qxDateToStr(2.0), QStringLiteral("1900-01-01"));
}

// Runs `answer` on the next modal widget, polling briefly so the test never hangs.
void onNextModal(std::function<void(QWidget *)> answer)
{
    // Call this before opening the dialog: the dialog's own event loop keeps the test waiting, and
    // only a timer firing in that loop can answer it. The timer belongs to the application because
    // it must outlive this function.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // The counter lives in the mutable lambda. At 10 ms a tick, polling gives up after about five
    // seconds if no modal widget appears.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, tries = 0]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal || ++tries > 500) {
            // Stopped before the answer runs, so that it runs once. deleteLater puts off the
            // deletion, which keeps the timer and this lambda alive until the answer has returned.
            timer->stop();
            timer->deleteLater();
        }
        if (modal)
            answer(modal);
    });
    timer->start();
}

TEST(qxMsgBox, Flags48IsAWarningWithOK)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, title;
    QString okCaption;
    int buttons = 0;
    // Capturing locals by reference works because qxMsgBox does not return before the box is
    // closed, so they still exist when the lambda runs.
    onNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        text = box->text();
        title = box->windowTitle();
        buttons = int(box->buttons().size());
        okCaption = box->button(QMessageBox::Ok)->text();
        // The click comes last because it ends the dialog; all that is checked below has been
        // copied out by then.
        box->button(QMessageBox::Ok)->click();
    });
    // 48 is the Windows warning icon with no button bits set, which means OK alone, and 1 is the
    // Windows code for OK.
    EXPECT_EQ(qxMsgBox(QStringLiteral("没有数据"), QStringLiteral("获取账套信息"), 48), 1);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(text, QStringLiteral("没有数据"));
    EXPECT_EQ(title, QStringLiteral("获取账套信息"));
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(okCaption, QStringLiteral("确定"));
}

TEST(qxMsgBox, YesNoAnswersWithTheWindowsCodes)
{
    onNextModal([](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::No)->click(); });
    // 32 is the question icon and 4 asks for Yes and No; 7 is the Windows code for No.
    EXPECT_EQ(qxMsgBox(QStringLiteral("继续?"), QStringLiteral("确认"), 32 + 4), 7);
}

} // namespace
