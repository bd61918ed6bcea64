#include "module/listframe/features/ColumnLayoutFeature.h"

#include "module/listframe/Base_ListFrame.h"
#include "module/listframe/ListColumnLayout.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/UserSettings.h"

#include <utility>

namespace duredoz::listframe {

namespace {

QString settingsKey(const QString &layoutKey) { return u"ListLayout/"_qs + layoutKey; }

} // namespace

TColumnLayoutFeature::TColumnLayoutFeature(TBaseListFrame &frame)
    : TActionFeature(frame, {"acDefaultColumns", "NacDefaultColumns", u"恢复默认列"_qs, 15})
{
}

void TColumnLayoutFeature::update(plat::Action &action)
{
    action.setEnabled(true); // the window's own columns are always there to put back
}

void TColumnLayoutFeature::setLayoutKey(const QString &key)
{
    if (key == m_key)
        return;
    storeLayout(); // the old key's
    const bool first = m_key.isEmpty() && m_designed.isEmpty();
    m_key = key;
    show(!key.isEmpty());
    if (key.isEmpty())
        return;
    if (first)
        m_designed = SaveColumnLayout(*frame().DBGridEh1());
    const plat::UserSettings *settings = plat::installedUserSettings();
    const QString kept = settings ? settings->value(settingsKey(key)) : QString();
    if (kept.isEmpty())
        return;
    const TColumnLayoutSort sort = RestoreColumnLayout(*frame().DBGridEh1(), kept);
    applySort(sort.field, sort.descending, false);
}

void TColumnLayoutFeature::keepSettings() { storeLayout(); }

void TColumnLayoutFeature::storeLayout() const
{
    plat::UserSettings *settings = plat::installedUserSettings();
    if (m_key.isEmpty() || !settings || !frame().DBGridEh1())
        return;
    settings->setValue(settingsKey(m_key), SaveColumnLayout(*frame().DBGridEh1()));
}

void TColumnLayoutFeature::dataChanged(TDataChange change)
{
    // A kept sort waits for the data; a reload's own sort wins over it.
    if (change != TDataChange::Rows)
        return;
    plat::DataSet *ds = frame().dsData()->dataSet();
    if (m_pendingSort.isEmpty() || !isAdoDataSet(ds) || !ds->active())
        return;
    const QString sort = std::exchange(m_pendingSort, QString());
    if (ds->sort().isEmpty()) {
        try {
            ds->setSort(sort);
        } catch (const plat::DataError &) {
            // The field is gone from this data: the list stays in its own order.
        }
    }
}

void TColumnLayoutFeature::applySort(const QString &field, bool descending, bool clearWhenNone)
{
    m_pendingSort.clear();
    if (field.isEmpty() && !clearWhenNone)
        return;
    const QString sort = frame().GroupedSort(field.isEmpty() ? QString() : field + (descending ? u" DESC"_qs : u" ASC"_qs));
    plat::DataSet *ds = frame().dsData()->dataSet();
    if (!isAdoDataSet(ds) || !ds->active()) {
        m_pendingSort = sort;
        return;
    }
    const plat::Variant key = frame().GetCurrentKey();
    try {
        ds->setSort(sort);
    } catch (const plat::DataError &) {
        return; // a field this data does not have: nothing to sort by
    }
    if (!key.isNull())
        host().locateKey(ds, key); // the current record stays current, as after a title click
}

void TColumnLayoutFeature::execute(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_key.isEmpty())
        return;
    const TColumnLayoutSort sort = RestoreColumnLayout(*frame().DBGridEh1(), m_designed);
    applySort(sort.field, sort.descending, true);
    if (plat::UserSettings *settings = plat::installedUserSettings())
        settings->remove(settingsKey(m_key));
}

} // namespace duredoz::listframe
