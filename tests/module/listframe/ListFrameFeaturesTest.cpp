// The features a window switches on: their actions and items, the export through its
// dialogs, copying rows, and which rows a selection holds.

#include "ListFrameFixture.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "platform/data/StringList.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "tests/support/ModalAnswerer.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// Given a shown frame over four securities, sorted by code descending, with a pick list
// and an amount in its display format.
class FeaturesTest : public ShownFrameTest {
protected:
    // Each row's text, caption key or amount is picked for one output rule. Names hold a tab,
    // quotes or a line break, which force quoting in the copied table. Status 9 has no caption,
    // one amount is null, and 0.125 shows the rounding of the display format.
    void SetUp() override
    {
        ShownFrameTest::SetUp();
        ds->setRecordset(makeRecordset({intField(u"l_id"_qs), textField(u"vc_zqdm"_qs), textField(u"vc_zqjc"_qs),
                                        intField(u"l_sclb"_qs), decimalField(u"en_cb"_qs, 4)},
                                       {{1, u"600001"_qs, u"甲\t乙"_qs, 1, dec("1234.5")},
                                        {2, u"600002"_qs, u"说\"好\""_qs, 2, dec("-2")},
                                        {3, u"600003"_qs, u"丙"_qs, 1, Variant::null()},
                                        {4, u"600004"_qs, u"两行\n文字"_qs, 9, dec("0.125")}}));
        plat::DBGridEh *grid = frame->DBGridEh1();
        grid->columns()->clear();
        for (const auto &[field, title] : {std::pair(u"vc_zqdm"_qs, u"代码"_qs), std::pair(u"vc_zqjc"_qs, u"名称"_qs),
                                           std::pair(u"l_sclb"_qs, u"市场"_qs), std::pair(u"en_cb"_qs, u"成本"_qs)}) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(field);
            c->title()->setCaption(title);
        }
        // Keys and captions pair by position: 1 shows 上海 and 2 shows 深圳. Key 9 of id 4 matches
        // neither, so its copied cell comes out blank.
        frame->FindColumn(u"l_sclb"_qs, false)->keyList()->setCommaText(u"1,2"_qs);
        frame->FindColumn(u"l_sclb"_qs, false)->pickList()->setCommaText(u"上海,深圳"_qs);
        ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
        ds->setSort(u"vc_zqdm DESC"_qs); // ids 4, 3, 2, 1
        ASSERT_TRUE(dir.isValid());
    }

    // Multi-selection on with exactly these ids selected (selected all, then Ctrl+clicks).
    void select(const QList<int> &ids)
    {
        // Switching multi-selection on may already select the current row, so the title is clicked
        // until everything is selected: a first click that clears the seed leaves a count of 0 and
        // is followed by a second. Ctrl+clicks then take out the unwanted ids. For {1, 3} under
        // the descending sort, records 1 and 3 (ids 4 and 2) are clicked away.
        frame->SetMultiSelect(true);
        plat::DBGridEh *grid = frame->DBGridEh1();
        frame->SelectTitleClick(grid, frame->FindColumn(u"_Select"_qs, false)); // clears the seed
        if (frame->Selects()->Count() == 0)
            frame->SelectTitleClick(grid, frame->FindColumn(u"_Select"_qs, false));
        // One point serves all the clicks, because the handler is called directly and toggles the
        // current record. Moving the record number before each call is therefore what chooses the
        // row.
        const QPoint onRow = grid->cellRect({grid->indicatorOffset() + 1, grid->titleOffset()}).center();
        for (int recNo = 1; recNo <= ds->recordCount(); ++recNo) {
            ds->setRecNo(recNo);
            if (!ids.contains(ds->fieldByName(u"l_id"_qs)->asInteger()))
                frame->GridMouseDown(grid, Qt::LeftButton, plat::ssCtrl | plat::ssLeft, onRow.x(), onRow.y());
        }
        // Catches an id that the list lacks: {1, 9} would leave one row selected where two were
        // asked for. The fatal assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(frame->Selects()->Count(), ids.size());
    }

    QTemporaryDir dir;
};

// Opened without text mode, so the byte order mark and the CRLF line ends reach the comparison
// unchanged. A file that can't be opened reads as empty, which fails the caller's check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file dialog: this file name typed in, then saved.
testsupport::ModalAnswerer::Step saveAs(const QString &path)
{
    // The path is captured by value, since the step runs later, inside the dialog's own event
    // loop, when the caller's temporary string may be gone.
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        // It says what each format keeps.
        auto *note = dialog->findChild<QLabel *>(u"lblFormatNote"_qs);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(u"CSV 用电子表格打开时，代码可能丢失前导零"_qs)) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(u"XLSX 保留代码的前导零"_qs));
        // fileNameEdit is the object name inside Qt's own dialog widget. A native system dialog
        // has no such child, so this step needs the Qt one.
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // as its save button does
    };
}

} // namespace

TEST_F(FeaturesTest, ActionsAndItemsAppearWhenSwitchedOnAndHideWhenOff)
{
    plat::PopupMenu *menu = frame->PopupMenu1();
    frame->SetColVisibility(true);
    menu->onPopup(menu); // "显示" is made now, after the frame's items
    // Counted after the popup handler has added its own entries, so that the later difference
    // comes from the features alone.
    const int ownItems = menu->items()->count();
    EXPECT_EQ(frame->acExport(), nullptr);

    frame->SetExportEnabled(true);
    ASSERT_NE(frame->acExport(), nullptr);
    EXPECT_EQ(frame->ActionList1()->count(), 16);
    // Seven items: the separator, copy, export, printing's three and default columns. They take
    // the places find + 1 to find + 7 even though only export has been switched on.
    EXPECT_EQ(menu->items()->count(), ownItems + 7);
    const int find = frame->NacFind()->menuIndex();
    EXPECT_EQ(frame->Nac_Sep3()->menuIndex(), find + 1);
    EXPECT_EQ(frame->NacCopyRows()->menuIndex(), find + 2);
    EXPECT_EQ(frame->NacExport()->menuIndex(), find + 3);
    EXPECT_EQ(frame->NacDefaultColumns()->menuIndex(), find + 7); // after printing's three
    EXPECT_FALSE(frame->NacDefaultColumns()->visible()) << "until the window gives a layout key";
    EXPECT_EQ(frame->NacExport()->caption(), u"导出…"_qs);
    EXPECT_EQ(frame->NacCopyRows()->caption(), u"复制选中行"_qs);
    EXPECT_TRUE(frame->Nac_Sep3()->visible());
    EXPECT_TRUE(frame->NacExport()->visible());
    EXPECT_FALSE(frame->NacCopyRows()->visible());

    frame->SetCopyRowsEnabled(true);
    EXPECT_TRUE(frame->NacCopyRows()->visible());
    // The separator shows while at least one feature item does, so it goes only when both features
    // are off. Switching off hides the items and leaves the actions in the list, hence the
    // unchanged 16.
    frame->SetExportEnabled(false);
    frame->SetCopyRowsEnabled(false);
    EXPECT_FALSE(frame->NacExport()->visible());
    EXPECT_FALSE(frame->NacCopyRows()->visible());
    EXPECT_FALSE(frame->Nac_Sep3()->visible());
    EXPECT_EQ(frame->ActionList1()->count(), 16) << "made once";

    // Enabled while there is a list to export; copying needs a row.
    frame->SetExportEnabled(true);
    frame->SetCopyRowsEnabled(true);
    // No id from 1 to 4 passes this filter, which gives an open but empty list. The filter is set
    // on the record set itself, so the data set has to be resynchronised before the actions look
    // at it.
    ds->recordset()->setFilter(u"l_id > 9"_qs);
    ds->resync();
    frame->acExport()->update();
    frame->acCopyRows()->update();
    EXPECT_TRUE(frame->acExport()->enabled());
    EXPECT_FALSE(frame->acCopyRows()->enabled());
    ds->close();
    frame->acExport()->update();
    EXPECT_FALSE(frame->acExport()->enabled());
}

TEST_F(FeaturesTest, ExportAsksForTheRowsAndTheFileThenSaysWhatItWrote)
{
    frame->SetExportEnabled(true);
    select({1, 3});
    const QString selectedCsv = dir.filePath(u"selected.csv"_qs);
    const QString allCsv = dir.filePath(u"all.csv"_qs);
    {
        testsupport::ModalAnswerer answers;
        // The answers are queued before the action runs, because execute opens its dialogs one
        // after another and would otherwise wait for an operator. The order is fixed: which rows,
        // which file, then the closing message.
        answers.answerMessage(plat::idYes).run(saveAs(selectedCsv)).answerMessage(plat::idOk);
        EXPECT_TRUE(frame->acExport()->execute());
        ASSERT_TRUE(answers.waitDone());
        ASSERT_EQ(answers.seen().size(), 3);
        EXPECT_EQ(answers.seen()[0].text, u"已选中 2 行。只导出选中的行吗？\n选“否”导出全部 4 行。"_qs);
        // Only the start is compared, as the rest of the message depends on the temporary
        // directory.
        EXPECT_TRUE(answers.seen()[2].text.startsWith(u"已导出 2 行到"_qs));
    }
    // In the list's order, codes descending; the amount as an exact plain number.
    EXPECT_EQ(readAll(selectedCsv),
              QByteArray("\xEF\xBB\xBF") + u"代码,名称,市场,成本\r\n600003,丙,上海,\r\n600001,甲\t乙,上海,1234.5\r\n"_qs.toUtf8());
    {
        testsupport::ModalAnswerer answers;
        answers.answerMessage(plat::idNo).run(saveAs(allCsv)).answerMessage(plat::idOk);
        frame->acExport()->execute();
        ASSERT_TRUE(answers.waitDone());
    }
    // The line break inside id 4's name is a bare LF, so it adds nothing to the count of CRLF
    // pairs.
    EXPECT_EQ(readAll(allCsv).count("\r\n"), 5) << "the title and four rows";
    {
        testsupport::ModalAnswerer answers;
        answers.answerMessage(plat::idCancel);
        frame->acExport()->execute();
        ASSERT_TRUE(answers.waitDone());
        EXPECT_EQ(answers.seen().size(), 1) << "cancelled before the file dialog";
    }
    // Without a selection there is nothing to ask; an XLSX by the default suffix.
    frame->SetMultiSelect(false);
    {
        testsupport::ModalAnswerer answers;
        // The name is typed without a suffix and the file is looked for as list.xlsx below. An
        // XLSX file is a ZIP archive, whose first bytes are PK.
        answers.run(saveAs(dir.filePath(u"list"_qs))).answerMessage(plat::idOk);
        frame->acExport()->execute();
        ASSERT_TRUE(answers.waitDone());
        ASSERT_EQ(answers.seen().size(), 2);
    }
    EXPECT_TRUE(readAll(dir.filePath(u"list.xlsx"_qs)).startsWith("PK"));
}

TEST_F(FeaturesTest, CopyRowsPutsTheSelectedRowsWithTitlesAsATable)
{
    frame->SetCopyRowsEnabled(true);
    ds->setRecNo(3); // id 2
    frame->acCopyRows()->execute();
    EXPECT_EQ(plat::Clipboard::text(), u"代码\t名称\t市场\t成本\n600002\t\"说\"\"好\"\"\"\t深圳\t-2.00\n"_qs)
        << "without multi-selection the current row, as the grid shows it";

    // The ids are given as 4, 1 but the rows come in the list's order, which here is the same.
    // Unlike the export, which writes 1234.5, the copy takes the displayed text 1,234.50.
    select({4, 1});
    frame->acCopyRows()->execute();
    EXPECT_EQ(plat::Clipboard::text(),
              u"代码\t名称\t市场\t成本\n600004\t\"两行\n文字\"\t\t0.13\n600001\t\"甲\t乙\"\t上海\t1,234.50\n"_qs);

    // Ctrl+C still copies the one cell.
    int key = Qt::Key_C;
    ds->setRecNo(1);
    // The column is looked up by field, so the cell is right wherever the _Select column stands.
    // Two rows are still selected at this point, yet just the one code is copied.
    frame->DBGridEh1()->setSelectedIndex(frame->FindColumn(u"vc_zqdm"_qs, false)->index());
    frame->DBGridEh1KeyDown(frame->DBGridEh1(), key, plat::ssCtrl);
    EXPECT_EQ(plat::Clipboard::text(), u"600004"_qs);
}

TEST_F(ShownFrameTest, SelectedRowsAreFoundByTheKeysValues)
{
    // Two key fields, a text and a decimal: keys read through the fields (decimals with
    // four places) find the record set's rows (two places); texts compare exactly.
    ds->setRecordset(makeRecordset({textField(u"vc_zqdm"_qs), decimalField(u"en_lot"_qs, 2), intField(u"l_n"_qs)},
                                   {{u"A"_qs, dec("1.5"), 1}, {u"a"_qs, dec("1.5"), 2}, {u"A"_qs, dec("2"), 3},
                                    {u"B"_qs, dec("1.5"), 4}}));
    // Rows 2, 3 and 4 each differ from row 1 in a single respect: the letter's case, the lot, the
    // code. A match on one field alone, or one that ignores case, would return extra positions.
    frame->SetLookField(u"vc_zqdm;en_lot"_qs);
    frame->SetMultiSelect(true); // the current row, the first, is selected
    frame->SetMultiSelectEx(true);
    plat::DBGridEh *grid = frame->DBGridEh1();
    const QPoint onRow = grid->cellRect({grid->indicatorOffset() + 1, grid->titleOffset()}).center();
    ds->setRecNo(4);
    // A plain click without Ctrl, which adds row 4 and keeps row 1 because of the extended mode
    // set above.
    frame->GridMouseDown(grid, Qt::LeftButton, plat::ssLeft, onRow.x(), onRow.y()); // toggles row 4 on
    ASSERT_EQ(frame->Selects()->Count(), 2);

    const duredoz::TListSnapshot rows(*grid);
    EXPECT_EQ(frame->SelectedPositions(*rows.recordset()), (std::vector<int>{1, 4}));
    // The reversed order puts row 4 at position 1 and row 1 at position 4, so the expected
    // positions look the same as before. The stored l_n of 4 at position 1 proves that the order
    // really changed.
    ds->setSort(u"l_n DESC"_qs);
    const duredoz::TListSnapshot sorted(*grid);
    EXPECT_EQ(frame->SelectedPositions(*sorted.recordset()), (std::vector<int>{1, 4})) << "rows 4 and 1 in the list's order";
    EXPECT_EQ(sorted.recordset()->storedValueAt(1, 2).integer, 4);
}
