#pragma once
// The column layout kept for the user under a key the window gives (empty, the default:
// none): widths, order, visibility and the sorting column, in the settings the host installs
// (plat::UserSettings). Setting the key, after the window made its columns, takes their
// layout as the window's own and restores the kept one; the layout is kept when the frame
// hides and when it dies. "恢复默认列" (acDefaultColumns, NacDefaultColumns, shown while there
// is a key) returns to the window's own layout and forgets the kept one.

#include "module/listframe/features/ActionFeature.h"

#include <QString>

namespace duredoz::listframe {

class TColumnLayoutFeature : public TActionFeature {
    Q_OBJECT
public:
    explicit TColumnLayoutFeature(TBaseListFrame &frame);

    QString layoutKey() const { return m_key; }
    void setLayoutKey(const QString &key);
    void storeLayout() const;
    // "恢复默认列".
    void execute(QObject *sender) override;

    void dataChanged(TDataChange change) override;
    void keepSettings() override;

protected:
    void update(plat::Action &action) override;

private:
    // Gives the data set a layout's sort now, or when it next opens.
    void applySort(const QString &field, bool descending, bool clearWhenNone);

    QString m_key;
    QString m_designed;    // the window's own column layout
    QString m_pendingSort; // a kept sort for the data set's next opening
};

} // namespace duredoz::listframe
