// The print preview over the page renderer: it shows the table's pages on A4 landscape, and
// "缩放到页宽" in its tool bar lays the columns out again on one page across.

#include "platform/print/PrintDialogs.h"
#include "tests/support/ModalAnswerer.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

// Each text is made from its row and column numbers alone, and the table below needs the same
// sixteen columns that the loop here fills.
class Rows : public plat::PrintRowSource {
public:
    int rowCount() const override { return 200; }
    void readRow(int row, plat::PrintRow &out) const override
    {
        // The loop appends, so cells the caller's row may still hold have to go first.
        out.cells.clear();
        for (int c = 0; c < 16; ++c)
            out.cells << QStringLiteral("第%1行%2列").arg(row).arg(c);
    }
};

TEST(Preview, ShowsThePagesAndScalesToThePageWidthOnRequest)
{
    const Rows rows;
    plat::PrintTable table;
    table.title = QStringLiteral("持仓估值表");
    table.details = {QStringLiteral("估值日期：2026-12-21")};
    for (int c = 0; c < 16; ++c)
        table.columns << plat::PrintColumn{QStringLiteral("列%1").arg(c), 72, Qt::AlignLeft, false};
    table.frozenColumns = 1;
    table.rows = &rows;

    QPrinter a4;
    a4.setPageLayout(plat::defaultPageLayout());
    // The expected counts come from the page renderer directly, on a printer with the same layout.
    // The strict less-than makes sure that scaling changes the count, or an action that did
    // nothing could pass the last check.
    const int across = plat::TablePrinter(table).pageCount(&a4);
    plat::PrintOptions fit;
    fit.fitToWidth = true;
    const int fitted = plat::TablePrinter(table, fit).pageCount(&a4);
    ASSERT_LT(fitted, across);

    plat::PrintOptions options;
    // No page count is -1, so the comparisons at the end fail if the lambda stops before it has
    // read the preview.
    int shown = -1, afterFit = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    testsupport::ModalAnswerer answers(20000);
    answers.run([&](QWidget *modal) {
        auto *view = modal->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(view);
        // The widget counts the pages it generated last, so they are generated before the count is
        // read.
        view->updatePreview();
        shown = view->pageCount();
        orientation = view->orientation() == QPageLayout::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        auto *fitAction = modal->findChild<QAction *>(QStringLiteral("acFitToWidth"));
        ASSERT_TRUE(fitAction);
        // No update is asked for after this: the action itself has to lay the pages out again
        // before trigger returns.
        fitAction->trigger();
        afterFit = view->pageCount();
        modal->close();
    });
    plat::previewTable(nullptr, table, options);
    ASSERT_TRUE(answers.waitDone());
    EXPECT_EQ(shown, across);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(afterFit, fitted);
    EXPECT_TRUE(options.fitToWidth) << "the choice is kept for the next time";
}

} // namespace
