// "导入账簿数据" over the real services on a SQLite file: a preview that writes nothing, the
// import after it, a cancelled import that leaves the books as they were; and lists exported
// by the host's own windows, which read back through the import as they were exported.

#include "tests/fundhost/FundhostFixture.h"

#include "fundhost/app/ImportDialog.h"
#include "fundhost/app/JournalWindow.h"
#include "fundhost/import/BooksImport.h"
#include "hostlibs/qxfa/BusinessService.h"
#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using fundhost::ImportKind;
using fundhost::app::ImportDialog;

namespace {

// The dialog's figures of a kind: rows, added, changed, closed out, unchanged.
QStringList figures(const ImportDialog &d, ImportKind kind)
{
    QStringList out;
    // Starts at 1 because column 0 is not one of the figures, so index n of the result is column n
    // + 1: [1] is the added count. The row is the enum's own value, so the table must keep its
    // rows in ImportKind order.
    for (int c = 1; c <= 5; ++c)
        out << d.summary()->item(int(kind), c)->text();
    return out;
}

// Keeps the event loop turning while it waits; false means the run was still going after 60
// seconds.
bool finish(const ImportDialog &d)
{
    return QTest::qWaitFor([&d] { return !d.running(); }, 60000);
}

} // namespace

class ImportDialogTest : public FundhostTest {
protected:
    // Also destroys the windows a test creates with the application as owner and never deletes
    // itself.
    void TearDown() override { plat::Application::instance()->destroyWindows(); }
    QTemporaryDir m_files;
};

TEST_F(ImportDialogTest, PreviewsWritingNothingThenImportsAndACancelledImportWritesNothing)
{
    const QString workbook = m_files.filePath(u"template.xlsx"_qs);
    ASSERT_TRUE(fundhost::writeImportTemplate(workbook));
    const QString before = fingerprint();
    ImportDialog d(m_settings, u"admin"_qs);
    d.show();
    d.preview({workbook});
    ASSERT_TRUE(finish(d));
    // One position row, and it is new. The 5 in the outcome text below counts additions across all
    // kinds.
    EXPECT_EQ(figures(d, ImportKind::Positions), (QStringList{u"1"_qs, u"1"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
    EXPECT_TRUE(d.outcome()->text().startsWith(u"试导入（未写入）：将新增 5 条"_qs)) << d.outcome()->text().toStdString();
    EXPECT_EQ(fingerprint(), before);
    // Clicking a disabled button does nothing: finish() would then return at once and the checks
    // below would read the preview's result.
    ASSERT_TRUE(d.importButton()->isEnabled());
    d.importButton()->click();
    ASSERT_TRUE(finish(d));
    EXPECT_TRUE(d.report().written);
    EXPECT_TRUE(d.outcome()->text().startsWith(u"已导入：新增 5 条"_qs)) << d.outcome()->text().toStdString();
    EXPECT_FALSE(d.importButton()->isEnabled()) << "a second import wants a new preview";
    EXPECT_NE(fingerprint(), before);

    // Many new securities: the import is cancelled as it starts, and nothing is in the books.
    QByteArray many = "证券代码,证券名称,市场类别,投资类型\n";
    // Every code is distinct, X0 to X199999, so each row counts as an added security.
    for (int i = 0; i < 200000; ++i)
        many += "X" + QByteArray::number(i) + ",证券" + QByteArray::number(i) + ",上海,交易性金融资产\n";
    const QString csv = m_files.filePath(u"many.csv"_qs);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(many);
    // Closing flushes the buffered rows, so the preview, which opens the file by its path, finds
    // all of them.
    f.close();
    d.preview({csv});
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(figures(d, ImportKind::Securities)[1], u"200000"_qs);
    // The baseline is taken anew because the template's rows are in the books by now; `before`
    // would no longer match.
    const QString imported = fingerprint();
    d.importButton()->click();
    EXPECT_TRUE(d.running());
    EXPECT_EQ(d.cancelButton()->text(), u"取消"_qs);
    // No events are processed between the two clicks, so the cancel arrives while the import is
    // still starting. The same button reads 关闭 once nothing runs.
    d.cancelButton()->click();
    ASSERT_TRUE(finish(d));
    EXPECT_TRUE(d.report().cancelled);
    EXPECT_EQ(d.outcome()->text(), u"导入已取消，账簿未作任何修改"_qs);
    EXPECT_EQ(fingerprint(), imported);
    EXPECT_EQ(d.cancelButton()->text(), u"关闭"_qs);
}

TEST_F(ImportDialogTest, ListsExportedFromTheJournalReadBackAsTheyWere)
{
    ASSERT_EQ(call(u"CombiCC_record"_qs, recordParam(1, u"ZH102"_qs, day())).status, 0);
    ASSERT_EQ(call(u"CombiCC_ZC"_qs, transferParam(1, u"ZH102"_qs, 2, 2, day())).status, 0);
    qxfa::ServiceInstallation installed(m_svc.get());
    auto *w = new fundhost::app::JournalWindow(plat::Application::instance());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->journal()->recordCount(), 1);
    ASSERT_TRUE(w->journalFrame()->acOpen()->execute());
    const int lines = w->lines()->recordCount();
    // With no lines, the comparisons of counts below would hold for an empty export too.
    ASSERT_GT(lines, 0);
    for (const char *name : {"lines.xlsx", "lines.csv"}) {
        SCOPED_TRACE(name);
        const QString path = m_files.filePath(QString::fromLatin1(name));
        const duredoz::TExportResult exported = w->linesFrame()->ExportToFile(path, false);
        ASSERT_TRUE(exported.ok) << exported.error.toStdString();
        fundhost::BooksImport books(m_svc->database(), m_svc->userCode());
        const fundhost::ImportReport r = books.run({path}, true);
        EXPECT_FALSE(r.hasProblems()) << r.text().toStdString();
        const fundhost::ImportCounts &c = r.counts[std::size_t(ImportKind::Securities)];
        // One row read per line listed: a title or totals row taken for data would raise the
        // count.
        EXPECT_EQ(c.rows, lines);
        EXPECT_EQ(c.unchanged, lines) << r.text().toStdString();
        // Covers the other kinds as well, which the securities counts above would not show.
        EXPECT_EQ(r.totalChanges(), 0);
    }
}
