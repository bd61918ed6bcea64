#pragma once
// "复制选中行" (acCopyRows, NacCopyRows): the ticked rows, or the current one, with the
// titles, onto the clipboard as tab-separated text and as an HTML table, to paste into a
// spreadsheet as a table. Off by default.

#include "module/listframe/features/ActionFeature.h"

#include <QString>

#include <vector>

namespace duredoz::listframe {

class TCopyRowsFeature : public TActionFeature {
    Q_OBJECT
public:
    explicit TCopyRowsFeature(TBaseListFrame &frame);

    bool enabled() const { return shown(); }
    void setEnabled(bool on);

    // The rows as copied: tab-separated text, a text that a spreadsheet would run as a
    // formula with a leading apostrophe; and an HTML table whose text cells are marked as
    // text, so that codes keep their leading zeros when pasted. Empty without a row.
    QString rowsText() const;
    QString rowsHtml() const;
    void execute(QObject *sender) override;

protected:
    void update(plat::Action &action) override;

private:
    // Record numbers in the list's order: the selected rows, else the current one.
    std::vector<int> rowsToCopy() const;
};

} // namespace duredoz::listframe
