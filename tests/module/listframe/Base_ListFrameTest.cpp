// TBaseListFrame's core: layout, key fields, key values, reloading and relocation, shortcuts.

#include "ListFrameFixture.h"

#include "hostlibs/qxlib/TVariantList.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QSignalSpy>

#include <stdexcept>

using namespace lftest;
using duredoz::TBaseListFrame;

namespace {

// Both sides of a key comparison go through this, so a mismatch prints the values as text,
// including those of keys made of several fields.
std::string keyText(const Variant &v) { return v.debugText().toStdString(); }

} // namespace

// --- Layout ----------------------------------------------------------------------------

TEST_F(FrameTest, ActionsAndPopupMenuAsLaidOut)
{
    // The position of a row in the table is also the action's expected index in ActionList1, so
    // reordering rows changes what is tested. hasUpdate says whether an update handler is
    // assigned; an execute handler is expected on all of them, hidden ones included.
    struct Row {
        plat::Action *action;
        const char *name;
        QString caption;
        int image;
        QKeySequence shortcut;
        bool visible, enabled, hasUpdate;
    };
    const TBaseListFrame &f = *frame;
    const QList<Row> table = {
        {f.acAdd(), "acAdd", u"新建"_qs, 2, QKeySequence(Qt::Key_Insert), true, true, false},
        {f.acOpen(), "acOpen", u"查看"_qs, 19, QKeySequence(Qt::Key_Return), false, true, true},
        {f.acEdit(), "acEdit", u"编辑"_qs, 3, QKeySequence(), true, true, true},
        {f.acDel(), "acDel", u"删除"_qs, 4, QKeySequence(Qt::Key_Delete), true, true, true},
        {f.acUndo(), "acUndo", u"撤销"_qs, 6, QKeySequence(), false, false, false},
        {f.acVerify(), "acVerify", u"复核"_qs, 25, QKeySequence(), false, false, false},
        {f.acUnVerify(), "acUnVerify", u"取消复核"_qs, 29, QKeySequence(), false, false, false},
        {f.acRefresh(), "acRefresh", u"刷新"_qs, 11, QKeySequence(Qt::Key_F5), true, true, false},
        {f.acFind(), "acFind", u"查找"_qs, 21, QKeySequence(Qt::CTRL | Qt::Key_F), true, true, true},
        {f.acClose(), "acClose", u"关闭"_qs, 12, QKeySequence(), true, true, false},
    };
    // A fatal check, because the loop below indexes the action list up to the length of the table.
    ASSERT_EQ(f.ActionList1()->count(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const Row &r = table[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(f.ActionList1()->action(i), r.action);
        EXPECT_EQ(r.action->objectName(), QString::fromLatin1(r.name));
        EXPECT_EQ(r.action->caption(), r.caption);
        EXPECT_EQ(r.action->hint(), r.caption); // hints from captions
        EXPECT_EQ(r.action->imageIndex(), r.image);
        EXPECT_EQ(r.action->shortcut(), r.shortcut);
        EXPECT_EQ(r.action->visible(), r.visible);
        EXPECT_EQ(r.action->enabled(), r.enabled);
        EXPECT_TRUE(r.action->onExecute().assigned());
        EXPECT_EQ(r.action->onUpdate().assigned(), r.hasUpdate);
    }
    EXPECT_EQ(f.ImageList()->count(), 30);

    // Popup items in order: name, linked action (none for separators), visibility.
    struct Item {
        plat::MenuItem *item;
        const char *name;
        plat::Action *action;
        bool visible;
    };
    // Items start out with the visibility of their actions. The first separator is hidden together
    // with the three items above it, so the visible menu begins with NacAdd. acClose has no item
    // here.
    const QList<Item> items = {
        {f.NacOpen(), "NacOpen", f.acOpen(), false},
        {f.NacVerify(), "NacVerify", f.acVerify(), false},
        {f.NacUnVerify(), "NacUnVerify", f.acUnVerify(), false},
        {f.Nac_Sep1(), "Nac_Sep1", nullptr, false},
        {f.NacAdd(), "NacAdd", f.acAdd(), true},
        {f.NacEdit(), "NacEdit", f.acEdit(), true},
        {f.NacDel(), "NacDel", f.acDel(), true},
        {f.NacUndo(), "NacUndo", f.acUndo(), false},
        {f.Nac_Sep2(), "Nac_Sep2", nullptr, true},
        {f.NacRefresh(), "NacRefresh", f.acRefresh(), true},
        {f.NacFind(), "NacFind", f.acFind(), true},
    };
    const plat::MenuItem *top = f.PopupMenu1()->items();
    ASSERT_EQ(top->count(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        SCOPED_TRACE(it.name);
        EXPECT_EQ(top->item(i), it.item);
        EXPECT_EQ(it.item->objectName(), QString::fromLatin1(it.name));
        EXPECT_EQ(it.item->action(), it.action);
        EXPECT_EQ(it.item->isSeparator(), it.action == nullptr);
        EXPECT_EQ(it.item->visible(), it.visible);
        // Separators have no action, so there is no caption to compare for them.
        if (it.action) {
            EXPECT_EQ(it.item->caption(), it.action->caption());
        }
    }
    EXPECT_EQ(f.PopupMenu1()->defaultItem(), f.NacEdit());
    EXPECT_EQ(f.DBGridEh1()->popupMenu(), f.PopupMenu1());
    EXPECT_EQ(f.DBGridEh1()->dataSource(), f.dsData());
}

TEST_F(FrameTest, NewFrameHasTheDefaults)
{
    const TBaseListFrame &f = *frame;
    EXPECT_EQ(f.ID(), QString());
    EXPECT_FALSE(f.SortEnabled());
    EXPECT_TRUE(f.FindEnabled());
    EXPECT_FALSE(f.ColVisibility());
    EXPECT_FALSE(f.MultiSelect());
    EXPECT_FALSE(f.MultiSelectEx());
    EXPECT_EQ(f.LookField(), QString());
    EXPECT_FALSE(f.VerifyEnabled());
    // The set already holds vmUndo although verification as a whole is switched off.
    EXPECT_EQ(f.VerifyModes(), duredoz::TVerifyModes{duredoz::vmUndo});
    for (bool assigned : {f.OnCanSelect().assigned(), f.MultiSelectAction().assigned(), f.OnRefresh().assigned(),
                          f.OnAddNode().assigned(), f.OnEditNode().assigned(), f.OnDelNode().assigned(),
                          f.OnOpenNode().assigned(), f.OnVerifyNode().assigned(), f.OnUndoNode().assigned(),
                          f.OnUnVerifyNode().assigned()})
        EXPECT_FALSE(assigned);
    // No key field is set yet, so the key is Null rather than an error.
    EXPECT_EQ(f.GetCurrentKey(), Variant::null());
    EXPECT_TRUE(f.DBGridEh1()->readOnly());
    EXPECT_EQ(f.DBGridEh1()->titleFont(), plat::makeFont(u"MS Sans Serif"_qs, 11));
    EXPECT_EQ(f.DBGridEh1()->footerFont(), plat::makeFont(u"MS Sans Serif"_qs, 11));
}

TEST_F(FrameTest, RowHeightFollowsPixelsPerInch)
{
    // The base is 18 pixels at 96 per inch in whole numbers, multiplied before dividing: at 120
    // per inch 18 * 120 / 96 gives 22, whereas dividing first would lose the scaling and give 18.
    EXPECT_EQ(frame->DBGridEh1()->defaultRowHeight(), 18 * plat::Screen::pixelsPerInch() / 96);
}

TEST_F(FrameTest, FindEnabledGivesAndTakesTheHandler)
{
    frame->SetFindEnabled(false);
    EXPECT_FALSE(frame->FindEnabled());
    EXPECT_FALSE(frame->acFind()->onExecute().assigned());
    // A record is present, so lack of data cannot be what keeps the action disabled below.
    bind(idRows({1}));
    frame->acFindUpdate(frame->acFind());
    EXPECT_FALSE(frame->acFind()->enabled()) << "no handler keeps the action disabled";
    frame->SetFindEnabled(true);
    // The update handler sets the enabled state, so it has to run again after the execute handler
    // is back.
    frame->acFindUpdate(frame->acFind());
    EXPECT_TRUE(frame->acFind()->enabled());
}

// --- Key fields ----------------------------------------------------------------------

TEST_F(FrameTest, LookFieldParsing)
{
    // Given a record whose fields hold distinct values, the key read for each LookField
    // shows which key fields the text gave.
    bind(makeRecordset({intField(u"l_id"_qs), intField(u"L_ZTBH"_qs), textField(u"VC_ZQDM"_qs), intField(u"a"_qs),
                        intField(u"b"_qs)},
                       {{1, 2, u"600000"_qs, 10, 20}}));
    // stored is the cleaned text that LookField returns: outer blanks and separators are dropped,
    // and semicolons and bars become commas. key is a plain value for one field and a list of
    // values in field order for several.
    struct Case {
        QString text, stored;
        Variant key;
    };
    // Names are looked up in the record above, so "a|b" reads 10 and 20. A blank between names
    // stays in the stored text but still splits it into two fields. l_id is set again just before
    // the blank text so that there is a parsed key for it to clear.
    const QList<Case> cases = {
        {u"l_id"_qs, u"l_id"_qs, Variant(1)},
        {u" l_id "_qs, u"l_id"_qs, Variant(1)},
        {u"L_ZTBH;VC_ZQDM"_qs, u"L_ZTBH,VC_ZQDM"_qs, Variant(QList<Variant>{2, u"600000"_qs})},
        {u"a|b"_qs, u"a,b"_qs, Variant(QList<Variant>{10, 20})},
        {u",a,b,"_qs, u"a,b"_qs, Variant(QList<Variant>{10, 20})},
        {u";a;b;"_qs, u"a,b"_qs, Variant(QList<Variant>{10, 20})},
        {u"a b"_qs, u"a b"_qs, Variant(QList<Variant>{10, 20})}, // blanks also separate
        {u"l_id"_qs, u"l_id"_qs, Variant(1)},
        {u"   "_qs, QString(), Variant::null()}, // empty: no key, whatever was parsed before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        frame->SetLookField(c.text);
        EXPECT_EQ(frame->LookField(), c.stored);
        EXPECT_EQ(keyText(frame->GetCurrentKey()), keyText(c.key));
        EXPECT_EQ(keyText(frame->ReadKeyValue(ds)), keyText(c.key));
    }
}

TEST_F(FrameTest, ReadKeyValueFromARecordsetRow)
{
    bind(idRows({1, 2, 3}));
    frame->SetLookField(u"l_id"_qs);
    // This record set is not bound to the data set and keeps its own position. Passing it reads
    // its current row, 8, while the call without it reads the data set's first record, 1.
    plat::RecordsetPtr other = idRows({7, 8});
    other->moveLast();
    EXPECT_EQ(frame->ReadKeyValue(ds, other.get()), Variant(8));
    EXPECT_EQ(frame->ReadKeyValue(ds), Variant(1));
}

// --- Reloading -------------------------------------------------------------------------

TEST_F(FrameTest, TwoFieldKeyRelocatesByBothFields)
{
    // Neither field identifies a record alone: two rows share l_a 1 and two share vc_b A. A search
    // by one field could therefore stop at the wrong row.
    const QList<plat::FieldInfo> fields = {intField(u"l_a"_qs), textField(u"vc_b"_qs)};
    bind(makeRecordset(fields, {{1, u"A"_qs}, {1, u"B"_qs}, {2, u"A"_qs}}));
    frame->SetLookField(u"l_a;vc_b"_qs);
    ds->setRecNo(2);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(QList<Variant>{1, u"B"_qs}));

    // When the reload puts the rows in another order, Null returns to the current record.
    reloadWith([&] { return makeRecordset(fields, {{2, u"A"_qs}, {1, u"A"_qs}, {3, u"C"_qs}, {1, u"B"_qs}}); });
    // Null stands for the key of the record that is current when the call starts, so it has to be
    // read before the handler replaces the rows. Here that is 1 and B, which the reload moves from
    // position 2 to 4.
    frame->RefreshData(Variant::null());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ds->recNo(), 4);

    // A given key is found by both fields, texts without regard to case.
    frame->RefreshData(Variant(QList<Variant>{1, u"a"_qs}));
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(FrameTest, RemovedKeyFallsBackToTheOldPosition)
{
    // When the key is gone, the frame goes to the old position or the last record, whichever is
    // smaller. From position 3, four or five rows keep 3, two rows give 2 and one row gives 1.
    struct Case {
        const char *name;
        QList<int> after;
        int expected;
    };
    // Before: ids 1..5, record 3 (id 3) current; the reload removes id 3.
    const QList<Case> cases = {
        {"same length", {1, 2, 4, 5, 6}, 3},
        {"one shorter", {1, 2, 4, 5}, 3},
        {"shorter than the position", {1, 2}, 2},
        {"single record", {9}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Bound anew for each case, since the reload of the case before has replaced the rows.
        bind(idRows({1, 2, 3, 4, 5}));
        frame->SetLookField(u"l_id"_qs);
        ds->setRecNo(3);
        reloadWith([&] { return idRows(c.after); });
        frame->RefreshData(Variant(3));
        EXPECT_EQ(ds->recNo(), c.expected);
    }
}

TEST_F(FrameTest, RefreshDataNullReturnsToTheCurrentRecordByKey)
{
    bind(idRows({1, 2, 3, 4}));
    frame->SetLookField(u"l_id"_qs);
    ds->setRecNo(3); // id 3
    reloadWith([] { return idRows({0, 4, 2, 3, 1}); });
    // RefreshCurrent behaves like RefreshData with Null: id 3 moves from position 3 to 4 and stays
    // current.
    frame->RefreshCurrent();
    EXPECT_EQ(ds->recNo(), 4);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(3));

    // The key is found at position 1. Falling back from the old position 4 would have ended on the
    // last record, 2, so the result shows that the key was used.
    reloadWith([] { return idRows({3, 1}); });
    frame->RefreshData(Variant::null());
    EXPECT_EQ(ds->recNo(), 1);
}

TEST_F(FrameTest, UnassignedOnRefreshChangesNothing)
{
    bind(idRows({1, 2, 3}));
    ds->setRecNo(2);
    // A shape that is neither the arrow nor the wait cursor, so a reload that set or reset the
    // cursor would show.
    plat::Screen::setCursor(Qt::CrossCursor);
    QSignalSpy data(ds, &plat::DataSet::dataChanged);
    QSignalSpy record(ds, &plat::DataSet::recordChanged);

    // With no handler the call has to return before it does anything visible: it neither moves to
    // key 1 nor picks a key field nor emits a signal. The two calls after it take the other ways
    // into a reload and must behave the same.
    frame->RefreshData(Variant(1));
    frame->RefreshCurrent();
    frame->acRefresh()->execute();

    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(frame->LookField(), QString()) << "no key field taken from the data set";
    EXPECT_EQ(plat::Screen::cursor(), Qt::CrossCursor);
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(record.count(), 0);
    // The cursor belongs to the whole program rather than to the frame, so it is put back for the
    // tests that follow.
    plat::Screen::setCursor(Qt::ArrowCursor);
}

TEST_F(FrameTest, ReloadShowsTheWaitCursorAndReleasesEverythingAlsoOnError)
{
    bind(idRows({1, 2}));
    frame->SetLookField(u"l_id"_qs);
    plat::Screen::setCursor(Qt::CrossCursor);
    // Both values are captured inside the handler, because by the time the exception arrives here
    // the cursor and the controls have already been restored.
    Qt::CursorShape during = Qt::ArrowCursor;
    bool disabledDuring = false;
    frame->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&d) {
        during = plat::Screen::cursor();
        disabledDuring = d->controlsDisabled();
        // The exception has to leave RefreshData with its type unchanged, after the cursor and the
        // controls are released on the way out.
        throw std::runtime_error("load failed");
    }));
    EXPECT_THROW(frame->RefreshData(Variant::null()), std::runtime_error);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_TRUE(disabledDuring);
    EXPECT_EQ(plat::Screen::cursor(), Qt::CrossCursor);
    EXPECT_FALSE(ds->controlsDisabled());

    // An unknown key field fails the reload with the field error, releasing the same way.
    reloadWith([] { return idRows({1, 2}); });
    // Setting an unknown field name raises nothing by itself; the error comes when the reload uses
    // it.
    frame->SetLookField(u"l_nosuch"_qs);
    EXPECT_THROW(frame->RefreshData(Variant(1)), plat::DataError);
    EXPECT_EQ(plat::Screen::cursor(), Qt::CrossCursor);
    EXPECT_FALSE(ds->controlsDisabled());
    plat::Screen::setCursor(Qt::ArrowCursor);
}

TEST_F(FrameTest, ReloadBindsTheHandlersDataSetAndTakesTheFirstFieldAsKey)
{
    // The frame is the parent and deletes this data set, so the test must not.
    auto *own = new plat::DataSet(frame.get());
    // The handler gets a reference to the data set pointer, so assigning to it hands the frame a
    // different data set. The frame then binds dsData to it and, as no LookField was set, takes
    // the first field, l_id, as key.
    frame->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&d) {
        own->setRecordset(idRows({5, 6}));
        d = own;
    }));
    frame->RefreshData(Variant::null());
    EXPECT_EQ(frame->dsData()->dataSet(), own);
    EXPECT_EQ(frame->LookField(), u"l_id"_qs);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(5));
}

TEST_F(FrameTest, SortStringKeptAcrossAReopeningHandler)
{
    struct Case {
        bool sortEnabled;
        QString sortAfter;
        int firstId;
    };
    // The reloaded rows come in the order 2, 1, 3. With sorting enabled the old descending sort is
    // applied to them again and id 3 leads; without it the sort is dropped and the order of
    // loading leaves 2 in front.
    for (const Case &c : {Case{true, u"l_id DESC"_qs, 3}, Case{false, QString(), 2}}) {
        SCOPED_TRACE(c.sortEnabled);
        bind(idRows({1, 2, 3}));
        frame->SetLookField(u"l_id"_qs);
        frame->SetSortEnabled(c.sortEnabled);
        ds->setSort(u"l_id DESC"_qs);
        reloadWith([] { return idRows({2, 1, 3}); });
        frame->RefreshData(Variant::null());
        EXPECT_EQ(ds->sort(), c.sortAfter);
        // RefreshData goes back to the remembered key, so the position has to be moved to the
        // start before the order can be read.
        ds->first();
        EXPECT_EQ(ds->fieldValues(u"l_id"_qs), Variant(c.firstId));
    }
}

TEST_F(FrameTest, WideDecimalAndHiddenKeysAreReadFromTheRecordset)
{
    struct Case {
        const char *name;
        plat::FieldInfo key;
        QList<Variant> values; // three rows
        // The expected answer of ProbeRecordsetKey, which tells whether the key has to be read
        // from the record set instead of through a field. It is true for a decimal of scale 6 and
        // for hidden columns, false for a visible decimal of scale 4.
        bool probe;
        Variant second; // the key of the second record in view
    };
    plat::FieldInfo hidden = intField(u"l_key"_qs);
    hidden.hidden = true;
    // A hidden decimal has no field to read through either, whatever its scale.
    plat::FieldInfo hiddenDecimal = decimalField(u"en_key"_qs, 2);
    hiddenDecimal.hidden = true;
    // The values of the first case differ in the sixth decimal place alone. Rounded to four places
    // all three become 1.1235, so a key read with that precision could not tell the records apart.
    const QList<Case> cases = {
        {"scale 6", decimalField(u"en_key"_qs, 6), {dec("1.123455"), dec("1.123456"), dec("1.123457")}, true,
         dec("1.123456")},
        {"scale 4", decimalField(u"en_key"_qs, 4), {dec("1.1233"), dec("1.1234"), dec("1.1235")}, false,
         dec("1.1234")},
        {"hidden column", hidden, {Variant(7), Variant(8), Variant(9)}, true, Variant(8)},
        {"hidden decimal of scale 2", hiddenDecimal, {dec("1.12"), dec("1.13"), dec("1.14")}, true, dec("1.13")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QList<Variant>> rows;
        // l_id counts up from 1 alongside the key values, so id 3 belongs to c.values[2], which
        // the checks below rely on.
        for (int i = 0; i < 3; ++i)
            rows.append({Variant(i + 1), c.values[i]});
        const QList<plat::FieldInfo> fields = {intField(u"l_id"_qs), c.key};
        bind(makeRecordset(fields, rows));
        frame->SetLookField(c.key.name);
        EXPECT_EQ(frame->ProbeRecordsetKey(ds), c.probe);
        // The first reload probes the data set and goes to the given key.
        reloadWith([&] { return makeRecordset(fields, rows); });
        frame->RefreshData(c.values[2]);
        EXPECT_EQ(ds->recNo(), 3);
        ds->setRecNo(2);
        EXPECT_EQ(keyText(frame->GetCurrentKey()), keyText(c.second));

        // The clone follows the record set's filter and sort: position 1 of the view is id 3.
        ds->recordset()->setFilter(u"l_id > 1"_qs);
        // The filter was set on the record set directly, so the data set has to be brought in step
        // with it. The filter leaves ids 2 and 3, and the descending sort then puts 3 first. A
        // read that ignored both would return the key of id 1.
        ds->resync();
        ds->setSort(u"l_id DESC"_qs);
        ds->setRecNo(1);
        EXPECT_EQ(keyText(frame->GetCurrentKey()), keyText(c.values[2]));
        // Relocating to the exact key finds its record.
        frame->RefreshData(c.values[1]);
        EXPECT_EQ(keyText(frame->GetCurrentKey()), keyText(c.values[1]));
    }
}

// A hidden key column is read from the record set before any reload has probed the data
// set too: the window's first refresh returns to the current record, and switching
// multi-selection on seeds it.
TEST_F(FrameTest, HiddenKeyBeforeTheFirstReload)
{
    plat::FieldInfo hidden = intField(u"l_id"_qs);
    hidden.hidden = true;
    const QList<plat::FieldInfo> fields = {hidden, textField(u"vc_name"_qs)};
    const QList<QList<Variant>> rows = {{7, u"a"_qs}, {8, u"b"_qs}, {9, u"c"_qs}};
    bind(makeRecordset(fields, rows));
    frame->SetLookField(u"l_id"_qs);
    ds->setRecNo(2);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(8));

    // The rows come back reversed, with id 8 in the middle again, so its position is still 2.
    reloadWith([&] { return makeRecordset(fields, {rows[2], rows[1], rows[0]}); });
    frame->acRefresh()->execute();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(frame->GetCurrentKey(), Variant(8));

    // Bound again so that the next step starts from the original order, with id 9 at position 3.
    bind(makeRecordset(fields, rows));
    ds->setRecNo(3);
    // Switching multi-selection on puts the key of the current record into the selection, so the
    // hidden column has to be readable at this moment.
    frame->SetMultiSelect(true);
    // Fatal on a mismatch, because reading entry 0 needs an entry to be there.
    ASSERT_EQ(frame->Selects()->Count(), 1);
    EXPECT_EQ(frame->Selects()->Get(0), Variant(9));
}

TEST_F(FrameTest, ProbeWithoutLookFieldLooksAtTheFirstField)
{
    // The integer l_id in second place would need no record set, so the answers show that the
    // first field decides: scale 6 gives true, scale 4 false. A null data set is accepted and
    // gives false.
    bind(makeRecordset({decimalField(u"en_a"_qs, 6), intField(u"l_id"_qs)}, {{dec("1.5"), 1}}));
    EXPECT_TRUE(frame->ProbeRecordsetKey(ds));
    bind(makeRecordset({decimalField(u"en_a"_qs, 4), intField(u"l_id"_qs)}, {{dec("1.5"), 1}}));
    EXPECT_FALSE(frame->ProbeRecordsetKey(ds));
    EXPECT_FALSE(frame->ProbeRecordsetKey(nullptr));
}

// --- Shortcuts -------------------------------------------------------------------------

TEST_F(ShownFrameTest, TheFrameLastBroughtToTheFrontTakesTheShortcuts)
{
    // Both objects are owned through their parents: the form deletes the second frame, and that
    // frame deletes its data set.
    auto *second = new TBaseListFrame(form.get());
    auto *ds2 = new plat::DataSet(second);
    ds2->setRecordset(idRows({1}));
    second->dsData()->setDataSet(ds2);
    // Each frame's refresh handler raises its own counter, which reveals the frame that took F5,
    // since isShortCut returns true whichever one handles it.
    int first = 0, other = 0;
    frame->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++first; }));
    second->SetOnRefresh(duredoz::TRefreshEvent([&](plat::DataSet *&) { ++other; }));

    second->bringToFront();
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    frame->bringToFront();
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    // Pressed twice on purpose: the frame in front keeps the shortcut until another is raised,
    // rather than the two taking turns. That makes two refreshes for frame and one for second.
    EXPECT_TRUE(form->isShortCut(QKeyCombination(Qt::Key_F5)));
    EXPECT_EQ(other, 1);
    EXPECT_EQ(first, 2);
}
