// The frame's column layout kept per user and window: restored when the window gives its
// key, kept when the frame hides or dies, and "恢复默认列".
#include "module/listframe/Base_ListFrame.h"

#include "module/listframe/ListColumnLayout.h"
#include "module/listframe/ListFrame_p.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/UserSettings.h"

#include <QEvent>

#include <utility>

namespace duredoz {

using namespace listframe;

namespace {

QString settingsKey(const QString &layoutKey) { return u"ListLayout/"_qs + layoutKey; }

// Keeps the frame's layout each time the frame hides (its window closing among others).
class HideWatcher : public QObject {
public:
    explicit HideWatcher(TBaseListFrame *frame) : QObject(frame), m_frame(frame) { frame->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_frame && e->type() == QEvent::Hide)
            m_frame->StoreColumnLayout();
        return false;
    }

private:
    TBaseListFrame *m_frame;
};

} // namespace

void TBaseListFrame::SetLayoutKey(const QString &v)
{
    if (v == m_LayoutKey)
        return;
    StoreColumnLayout(); // the old key's
    const bool first = m_LayoutKey.isEmpty() && FDesignedLayout.isEmpty();
    m_LayoutKey = v;
    CreateFeatures();
    m_acDefaultColumns->setVisible(!v.isEmpty());
    UpdateFeatureItems();
    if (v.isEmpty())
        return;
    if (first) {
        FDesignedLayout = SaveColumnLayout(*m_DBGridEh1);
        new HideWatcher(this);
        // A kept sort waits for the data; a reload's own sort wins over it.
        connect(m_dsData, &plat::DataSource::dataChanged, this, [this] {
            plat::DataSet *ds = m_dsData->dataSet();
            if (FPendingSort.isEmpty() || !isAdoDataSet(ds) || !ds->active())
                return;
            const QString sort = std::exchange(FPendingSort, QString());
            if (ds->sort().isEmpty()) {
                try {
                    ds->setSort(sort);
                } catch (const plat::DataError &) {
                    // The field is gone from this data: the list stays in its own order.
                }
            }
        });
    }
    const plat::UserSettings *settings = plat::installedUserSettings();
    const QString kept = settings ? settings->value(settingsKey(v)) : QString();
    if (kept.isEmpty())
        return;
    const TColumnLayoutSort sort = RestoreColumnLayout(*m_DBGridEh1, kept);
    ApplyLayoutSort(sort.field, sort.descending, false);
}

void TBaseListFrame::StoreColumnLayout() const
{
    plat::UserSettings *settings = plat::installedUserSettings();
    if (m_LayoutKey.isEmpty() || !settings || !m_DBGridEh1)
        return;
    settings->setValue(settingsKey(m_LayoutKey), SaveColumnLayout(*m_DBGridEh1));
}

void TBaseListFrame::ApplyLayoutSort(const QString &Field, bool Descending, bool ClearWhenNone)
{
    FPendingSort.clear();
    if (Field.isEmpty() && !ClearWhenNone)
        return;
    const QString sort = Field.isEmpty() ? QString() : Field + (Descending ? u" DESC"_qs : u" ASC"_qs);
    plat::DataSet *ds = m_dsData->dataSet();
    if (!isAdoDataSet(ds) || !ds->active()) {
        FPendingSort = sort;
        return;
    }
    const plat::Variant key = GetCurrentKey();
    try {
        ds->setSort(sort);
    } catch (const plat::DataError &) {
        return; // a field this data does not have: nothing to sort by
    }
    if (!key.isNull())
        LocateKey(ds, key); // the current record stays current, as after a title click
}

void TBaseListFrame::acDefaultColumnsExecute(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (m_LayoutKey.isEmpty())
        return;
    const TColumnLayoutSort sort = RestoreColumnLayout(*m_DBGridEh1, FDesignedLayout);
    ApplyLayoutSort(sort.field, sort.descending, true);
    if (plat::UserSettings *settings = plat::installedUserSettings())
        settings->remove(settingsKey(m_LayoutKey));
}

} // namespace duredoz
