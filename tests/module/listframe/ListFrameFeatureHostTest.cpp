// The frame as the host of its features, on a frame that is never shown: which it holds, in
// which order their items come, and settings given before a feature is switched on.

#include "ListFrameFixture.h"

#include "module/listframe/features/ColumnLayoutFeature.h"
#include "module/listframe/features/ColumnMoveFeature.h"
#include "module/listframe/features/CopyRowsFeature.h"
#include "module/listframe/features/ExportFeature.h"
#include "module/listframe/features/TotalsFeature.h"
#include "platform/ui/Action.h"
#include "platform/ui/Menu.h"

using namespace lftest;
namespace lf = duredoz::listframe;

TEST_F(FrameTest, FeaturesComeInTheOrderOfTheirItemsWhicheverIsSwitchedOnFirst)
{
    // Given a new frame: every feature is there and off, and none has made its items.
    QStringList classes;
    for (const lf::TListFrameFeature *f : frame->Features())
        classes << QString::fromLatin1(f->metaObject()->className());
    EXPECT_EQ(classes.join(u' '), u"duredoz::listframe::TCopyRowsFeature duredoz::listframe::TExportFeature "
                                  u"duredoz::listframe::TPrintFeature duredoz::listframe::TColumnLayoutFeature "
                                  u"duredoz::listframe::TTotalsFeature duredoz::listframe::TColumnMoveFeature"_qs);
    EXPECT_EQ(frame->Feature<lf::TTotalsFeature>(), frame->Features().at(4));
    EXPECT_EQ(frame->Nac_Sep3(), nullptr);
    EXPECT_FALSE(frame->TotalsEnabled());
    EXPECT_FALSE(frame->ColMoveEnabled());

    // When the last of the items' features is switched on first (no user settings installed).
    frame->SetLayoutKey(u"Test/List"_qs);

    // Then every feature's items are made, in registration order after NacFind, and only its
    // own shows, with the separator.
    const int find = frame->NacFind()->menuIndex();
    EXPECT_EQ(frame->Nac_Sep3()->menuIndex(), find + 1);
    EXPECT_EQ(frame->NacCopyRows()->menuIndex(), find + 2);
    EXPECT_EQ(frame->NacExport()->menuIndex(), find + 3);
    EXPECT_EQ(frame->NacDefaultColumns()->menuIndex(), find + 7); // after printing's three
    EXPECT_EQ(frame->acCopyRows(), frame->Feature<lf::TCopyRowsFeature>()->action());
    EXPECT_EQ(frame->NacDefaultColumns(), frame->Feature<lf::TColumnLayoutFeature>()->menuItem());
    EXPECT_TRUE(frame->Nac_Sep3()->visible());
    EXPECT_TRUE(frame->NacDefaultColumns()->visible());
    EXPECT_FALSE(frame->NacExport()->visible());
    EXPECT_FALSE(frame->NacCopyRows()->visible());
    frame->SetLayoutKey(QString());
    EXPECT_FALSE(frame->Nac_Sep3()->visible()) << "no feature's item shows";
}

TEST_F(FrameTest, AFeaturesSettingsWaitForItToBeSwitchedOn)
{
    // Given the totals' fields and currency and the export's title set while both are off.
    bind(makeRecordset({intField(u"l_id"_qs), decimalField(u"en_cb"_qs, 2), textField(u"vc_jsbz"_qs)},
                       {{1, dec("1.50"), u"USD"_qs}, {2, dec("2.25"), u"CNY"_qs}}));
    ds->fieldByName(u"en_cb"_qs)->setDisplayFormat(u",##0.00"_qs);
    frame->DBGridEh1()->columns()->clear();
    for (const char16_t *f : {u"l_id", u"en_cb"})
        frame->DBGridEh1()->columns()->add()->setFieldName(QString::fromUtf16(f));
    frame->SetTotalFields(u"en_cb"_qs);
    frame->SetTotalCurrencyField(u" vc_jsbz "_qs);
    frame->SetExportTitle(u"持仓"_qs);
    EXPECT_EQ(frame->DBGridEh1()->footerRowCount(), 0);

    // When the totals are switched on, on a frame never shown (no paint brings them up to date).
    frame->SetTotalsEnabled(true);
    frame->UpdateTotals();

    // Then they total as set, one line per currency, CNY first.
    EXPECT_EQ(frame->TotalCurrencyField(), u"vc_jsbz"_qs);
    plat::ColumnEh *id = frame->FindColumn(u"l_id"_qs, false);
    plat::ColumnEh *amount = frame->FindColumn(u"en_cb"_qs, false);
    EXPECT_EQ(id->footerText(0) + u'|' + amount->footerText(0), u"CNY 共 1 条|2.25"_qs);
    EXPECT_EQ(id->footerText(1) + u'|' + amount->footerText(1), u"USD 共 1 条|1.50"_qs);
    EXPECT_EQ(frame->ExportTitle(), u"持仓"_qs);
    EXPECT_FALSE(frame->ExportEnabled()) << "a title alone switches nothing on";
}
