#pragma once
// Small record-set fixtures for the list frame's tests.

#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UserSettings.h"

#include <QHash>

#include <QList>
#include <QString>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace lftest {

using plat::Variant;

inline plat::FieldInfo intField(const QString &name) { return {name, plat::FieldType::Int32}; }
inline plat::FieldInfo textField(const QString &name) { return {name, plat::FieldType::Text}; }
inline plat::FieldInfo decimalField(const QString &name, int scale)
{
    plat::FieldInfo f{name, plat::FieldType::Decimal};
    f.precision = 18;
    f.scale = scale;
    return f;
}

inline plat::RecordsetPtr makeRecordset(const QList<plat::FieldInfo> &fields, const QList<QList<Variant>> &rows)
{
    plat::RecordsetPtr rs = plat::Recordset::create(fields);
    for (const QList<Variant> &r : rows)
        rs->appendRow(r);
    rs->moveFirst();
    return rs;
}

// Rows (l_id, vc_name) for the given ids, named "n<id>".
inline plat::RecordsetPtr idRows(const QList<int> &ids)
{
    QList<QList<Variant>> rows;
    for (int id : ids)
        rows.append({Variant(id), Variant(QStringLiteral("n%1").arg(id))});
    return makeRecordset({intField(QStringLiteral("l_id")), textField(QStringLiteral("vc_name"))}, rows);
}

// The host's settings, kept in memory.
class MemorySettings : public plat::UserSettings {
public:
    QString value(const QString &key) const override { return values.value(key); }
    void setValue(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }
    QHash<QString, QString> values;
};

inline Variant dec(const char *text) { return Variant(*plat::Decimal::fromString(QString::fromLatin1(text))); }

// A press on record recNo of a shown grid over ds, on its check box or on a column to its
// right, as the operator's mouse gives it.
inline void pressRecord(plat::DBGridEh *grid, const plat::DataSet *ds, int recNo, Qt::KeyboardModifiers mods = Qt::NoModifier,
                        Qt::MouseButton button = Qt::LeftButton, bool onCheckBox = false)
{
    const int x = grid->indicatorOffset() + (onCheckBox ? 0 : 2);
    const QRect cell = grid->cellRect({x, grid->titleOffset() + recNo - 1});
    ASSERT_FALSE(cell.isEmpty());
    QWidget *target = grid->childAt(cell.center());
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, button, mods, target->mapFrom(grid, cell.center()));
    ASSERT_EQ(ds->recNo(), recNo);
}

// A frame with a data set bound to its data source.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<duredoz::TBaseListFrame>();
        ds = new plat::DataSet(frame.get());
    }

    // Opens the data set over rs and binds it to the frame.
    void bind(const plat::RecordsetPtr &rs)
    {
        ds->setRecordset(rs);
        frame->dsData()->setDataSet(ds);
    }

    // OnRefresh that reopens the data set over the record set `next` gives.
    void reloadWith(std::function<plat::RecordsetPtr()> next)
    {
        frame->SetOnRefresh(duredoz::TRefreshEvent([this, next](plat::DataSet *&d) {
            ++refreshes;
            d->setRecordset(next());
        }));
    }

    std::unique_ptr<duredoz::TBaseListFrame> frame;
    plat::DataSet *ds = nullptr;
    int refreshes = 0;
};

// A frame filling a shown form, over ids 1..4 with the status values 0, 2, Null, 1.
class ShownFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<plat::Form>();
        form->resize(duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        frame = new duredoz::TBaseListFrame(form.get());
        frame->setGeometry(0, 0, duredoz::TBaseListFrame::DesignWidth, duredoz::TBaseListFrame::DesignHeight);
        ds = new plat::DataSet(frame);
        ds->setRecordset(makeRecordset({intField(u"l_id"_qs), intField(u"L_XGBZ"_qs)},
                                       {{1, 0}, {2, 2}, {3, Variant::null()}, {4, 1}}));
        frame->dsData()->setDataSet(ds);
        frame->SetLookField(u"l_id"_qs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The colours the frame gives a cell of record recNo.
    std::pair<QColor, QColor> cellColours(int recNo, plat::GridDrawState state)
    {
        plat::PaintRecordScope painting(*ds, recNo);
        plat::Font font;
        font.setColor(Qt::green); // a column colour, to be replaced
        QColor background = Qt::magenta;
        frame->DBGridEh1GetCellParams(frame->DBGridEh1(), frame->DBGridEh1()->columns()->at(0), font, background,
                                      state);
        return {background, font.color()};
    }

    std::unique_ptr<plat::Form> form;
    duredoz::TBaseListFrame *frame = nullptr;
    plat::DataSet *ds = nullptr;
};

} // namespace lftest
