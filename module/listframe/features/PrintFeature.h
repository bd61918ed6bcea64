#pragma once
// Printing the list: "打印…" (the system's print dialog, then the pages with a progress bar
// that can cancel), "打印预览…" (the print preview, with "缩放到页宽" in its tool bar) and
// "导出 PDF…" (a file, written whole or not at all), also for a window's tool bar. The
// pages are A4 landscape unless the printer says otherwise, with a title block (the list's
// name, the window's lines such as the account set and the days, who printed it and when),
// the column titles and the frozen columns on every page, the totals row's lines after the
// rows and "第 x 页 共 y 页"; see platform/print. 缩放到页宽 is kept for the user under the
// frame's layout key. Off by default.

#include "module/listframe/ListFrameFeature.h"
#include "platform/print/TablePrinter.h"

#include <QStringList>

namespace plat {
class Action;
class MenuItem;
} // namespace plat

namespace duredoz::listframe {

class TPrintFeature : public TListFrameFeature {
    Q_OBJECT
public:
    explicit TPrintFeature(TBaseListFrame &frame);

    bool enabled() const;
    void setEnabled(bool on);

    // nullptr until the features' items are made.
    plat::Action *printAction() const { return m_print; }
    plat::Action *previewAction() const { return m_preview; }
    plat::Action *pdfAction() const { return m_pdf; }

    // The list's name on the first page (empty: the window's caption) and the title block's
    // lines after it; "打印：" with the logged-in user and the time is added when printing.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QStringList details() const { return m_details; }
    void setDetails(const QStringList &details) { m_details = details; }

    // The columns scaled down to the page's width instead of continuing on further pages.
    bool fitToWidth() const;
    void setFitToWidth(bool on);

    // The list as shown to a PDF file without asking; the file appears only when complete.
    plat::PrintResult writePdf(const QString &fileName, const plat::PrintProgress &progress = {});

    void makeItems(TListFrameFeatureItems &items) override;
    bool showsItems() const override;

private:
    void print(QObject *sender);
    void preview(QObject *sender);
    void exportPdf(QObject *sender);
    void updateAction(QObject *sender);
    QString listTitle() const;
    QStringList titleBlock() const;

    plat::Action *m_print = nullptr, *m_preview = nullptr, *m_pdf = nullptr;
    plat::MenuItem *m_printItem = nullptr, *m_previewItem = nullptr, *m_pdfItem = nullptr;
    QString m_title;
    QStringList m_details;
    bool m_fitToWidth = false; // without a layout key or kept settings
};

} // namespace duredoz::listframe
