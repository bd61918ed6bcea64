// The features every list frame holds, and the frame's published properties for them,
// which forward to the feature. Adding a feature is a class of its own in features/ (a
// TListFrameFeature) and one line in MakeFeatures.
#include "module/listframe/Base_ListFrame.h"

#include "module/listframe/Base_ListFrame_p.h"
#include "module/listframe/features/ColumnLayoutFeature.h"
#include "module/listframe/features/ColumnMoveFeature.h"
#include "module/listframe/features/CopyRowsFeature.h"
#include "module/listframe/features/ExportFeature.h"
#include "module/listframe/features/PrintFeature.h"
#include "module/listframe/features/TotalsFeature.h"

namespace duredoz {

using namespace listframe;

namespace listframe {

// In the order of their items in the popup menu.
QList<TListFrameFeature *> MakeFeatures(TBaseListFrame &frame)
{
    // The place in this list also decides the order in which the frame tells its features of data,
    // selection and column changes, since those calls go through them in registration order. A
    // class taken out of the list must also lose its accessors below: they look their feature up
    // by type and use the result without a check.
    return {
        new TCopyRowsFeature(frame),     // 复制选中行
        new TExportFeature(frame),       // 导出…
        new TPrintFeature(frame),        // 打印…, 打印预览…, 导出 PDF…
        new TColumnLayoutFeature(frame), // 恢复默认列, the layout kept per user
        new TTotalsFeature(frame),       // the totals row
        new TColumnMoveFeature(frame),   // titles that drag to move columns
    };
}

} // namespace listframe

// Read from the frame's own state, because the separator belongs to no single feature. It is null
// until the features' items are made, which happens when the first feature is switched on, so a
// caller that runs earlier must allow for that.
plat::MenuItem *TBaseListFrame::Nac_Sep3() const { return d->m_Nac_Sep3; }
// Each forwarder here finds its feature through feature<F>(), which walks FFeatures and returns
// the first object that qobject_cast accepts, or null. They may therefore be called only once
// FFeatures has been filled. The walk is repeated on each call, which costs little with so short a
// list.
plat::MenuItem *TBaseListFrame::NacCopyRows() const { return d->feature<TCopyRowsFeature>()->menuItem(); }
plat::MenuItem *TBaseListFrame::NacExport() const { return d->feature<TExportFeature>()->menuItem(); }
plat::MenuItem *TBaseListFrame::NacDefaultColumns() const { return d->feature<TColumnLayoutFeature>()->menuItem(); }
plat::Action *TBaseListFrame::acCopyRows() const { return d->feature<TCopyRowsFeature>()->action(); }
plat::Action *TBaseListFrame::acExport() const { return d->feature<TExportFeature>()->action(); }
plat::Action *TBaseListFrame::acDefaultColumns() const { return d->feature<TColumnLayoutFeature>()->action(); }

// The switch is kept in the feature alone, with no m_ member beside it in the private class, so
// the getter and setter cannot drift apart. The same holds for the other features' properties
// below.
bool TBaseListFrame::CopyRowsEnabled() const { return d->feature<TCopyRowsFeature>()->enabled(); }
void TBaseListFrame::SetCopyRowsEnabled(bool v) { d->feature<TCopyRowsFeature>()->setEnabled(v); }
void TBaseListFrame::acCopyRowsExecute(QObject *Sender) { d->feature<TCopyRowsFeature>()->execute(Sender); }
// The rows as plain text and, in the next method, as HTML; both come from the same feature.
QString TBaseListFrame::SelectedRowsText() const { return d->feature<TCopyRowsFeature>()->rowsText(); }
QString TBaseListFrame::SelectedRowsHtml() const { return d->feature<TCopyRowsFeature>()->rowsHtml(); }

bool TBaseListFrame::ExportEnabled() const { return d->feature<TExportFeature>()->enabled(); }
void TBaseListFrame::SetExportEnabled(bool v) { d->feature<TExportFeature>()->setEnabled(v); }
void TBaseListFrame::acExportExecute(QObject *Sender) { d->feature<TExportFeature>()->execute(Sender); }
TExportResult TBaseListFrame::ExportToFile(const QString &FileName, bool SelectedOnly, const TExportProgress &Progress)
{
    // The result comes back unchanged, so the caller has to look at it to tell a finished export
    // from a cancelled or failed one.
    return d->feature<TExportFeature>()->exportToFile(FileName, SelectedOnly, Progress);
}
QString TBaseListFrame::ExportTitle() const { return d->feature<TExportFeature>()->title(); }
void TBaseListFrame::SetExportTitle(const QString &v) { d->feature<TExportFeature>()->setTitle(v); }

QString TBaseListFrame::LayoutKey() const { return d->feature<TColumnLayoutFeature>()->layoutKey(); }
void TBaseListFrame::SetLayoutKey(const QString &v) { d->feature<TColumnLayoutFeature>()->setLayoutKey(v); }
// Can be const although it sets off a store, because feature<F>() is const and still hands out a
// non-const pointer: the constness of the frame does not reach its features.
void TBaseListFrame::StoreColumnLayout() const { d->feature<TColumnLayoutFeature>()->storeLayout(); }
void TBaseListFrame::acDefaultColumnsExecute(QObject *Sender) { d->feature<TColumnLayoutFeature>()->execute(Sender); }

bool TBaseListFrame::TotalsEnabled() const { return d->feature<TTotalsFeature>()->enabled(); }
void TBaseListFrame::SetTotalsEnabled(bool v) { d->feature<TTotalsFeature>()->setEnabled(v); }
QString TBaseListFrame::TotalFields() const { return d->feature<TTotalsFeature>()->fields(); }
void TBaseListFrame::SetTotalFields(const QString &v) { d->feature<TTotalsFeature>()->setFields(v); }
QString TBaseListFrame::TotalCurrencyField() const { return d->feature<TTotalsFeature>()->currencyField(); }
void TBaseListFrame::SetTotalCurrencyField(const QString &v) { d->feature<TTotalsFeature>()->setCurrencyField(v); }
QString TBaseListFrame::TotalSkipField() const { return d->feature<TTotalsFeature>()->skipField(); }
void TBaseListFrame::SetTotalSkipField(const QString &v) { d->feature<TTotalsFeature>()->setSkipField(v); }
// Lets a window ask for the totals itself, apart from the notices the frame gives its features.
void TBaseListFrame::UpdateTotals() { d->feature<TTotalsFeature>()->update(); }

bool TBaseListFrame::ColMoveEnabled() const { return d->feature<TColumnMoveFeature>()->enabled(); }
void TBaseListFrame::SetColMoveEnabled(bool v) { d->feature<TColumnMoveFeature>()->setEnabled(v); }

} // namespace duredoz
