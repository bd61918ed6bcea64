/*
 * Writes workbooks into a temporary folder and checks what is left there. A workbook is made by
 * startSheet, addRow for its rows, and finish after the last sheet; the result is then read back
 * through the reader the other tests use.
 */
#include "tests/sheets/SheetFixture.h"

#include "platform/sheets/XlsxWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheettest;
using Cell = plat::XlsxWriter::Cell;

TEST(XlsxWriter, WritesSheetsThatTheReaderReadsBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.xlsx"_qs);
    plat::XlsxWriter w(path);
    ASSERT_TRUE(w.startSheet(u"证券"_qs, {{12, true}, {20, false}}));
    const Cell title[] = {Cell::ofText(u"证券代码"_qs), Cell::ofText(u"证券名称"_qs)};
    // The second text holds what XML would spoil: markup characters, a literal _x0041_ that could
    // be taken for an escaped A, and a bare carriage return that a parser would turn into a line
    // feed. The empty cell must keep its column, and the date returns as its day number, 46377.
    const Cell row[] = {Cell::ofText(u"000001"_qs), Cell::ofText(u"a<b>&\"c\" _x0041_ \r行"_qs), Cell::ofNumber(u"-1234.5678"_qs),
                        Cell{}, Cell::ofDate(46377)};
    ASSERT_TRUE(w.addRow(title, true));
    ASSERT_TRUE(w.addRow(row));
    ASSERT_TRUE(w.startSheet(u"第二"_qs, {}));
    ASSERT_TRUE(w.addRow(title));
    ASSERT_TRUE(w.finish()) << w.error().toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_EQ(readBytes(f.readAll(), &error),
              (QStringList{u"[证券]"_qs, u"1: 证券代码|证券名称"_qs, u"2: 000001|a<b>&\"c\" _x0041_ \r行|#-1234.5678||#46377"_qs,
                           u"[第二]"_qs, u"1: 证券代码|证券名称"_qs}))
        << error.toStdString();
}

TEST(XlsxWriter, LeavesNoFileWhenItIsNotFinished)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.xlsx"_qs);
    {
        // The inner scope destroys the writer without finish(), before the check for the file.
        plat::XlsxWriter w(path);
        w.startSheet(u"a"_qs, {});
    }
    EXPECT_FALSE(QFile::exists(path));
    plat::XlsxWriter bad(dir.filePath(u"missing/folder/out.xlsx"_qs));
    // The constructor returns nothing, so a folder that does not exist first shows here.
    EXPECT_FALSE(bad.startSheet(u"a"_qs, {}));
    EXPECT_TRUE(bad.error().contains(u"无法写入"_qs));
}
