#pragma once
// "导出…" (acExport, NacExport, also for a window's tool bar): the list as shown to XLSX or
// CSV. Asks whether to export only the selected rows (multi-selection with a selection), for
// the file, then writes it with a progress bar that can cancel; the outcome in a message.
// Off by default. The snapshot of the grid is ListExport.h's, the writers platform/sheets';
// the other features may add to an export (the totals rows) through
// TListFrameFeature::exporting.

#include "module/listframe/ListExport.h"
#include "module/listframe/features/ActionFeature.h"

#include <QString>

namespace duredoz::listframe {

class TExportFeature : public TActionFeature {
    Q_OBJECT
public:
    explicit TExportFeature(TBaseListFrame &frame);

    bool enabled() const { return shown(); }
    void setEnabled(bool on);

    // The line above the titles of an XLSX export naming the list and its scope (empty: none);
    // also the file's name offered (else the window's caption).
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The export without asking: the list as shown, only the selected rows when selectedOnly
    // and multi-selection is on.
    TExportResult exportToFile(const QString &fileName, bool selectedOnly, const TExportProgress &progress = {});
    void execute(QObject *sender) override;

protected:
    void update(plat::Action &action) override;

private:
    QString m_title;
};

} // namespace duredoz::listframe
