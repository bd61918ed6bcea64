#pragma once
// A grid on a shown form over a small record set: l_id = record number, a code, a name,
// a market code (1..3) and a flag.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Form.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace uitest {

inline plat::RecordsetPtr makeRows(int n)
{
    using plat::FieldInfo;
    using plat::FieldType;
    auto rs = plat::Recordset::create({
        FieldInfo{QStringLiteral("l_id"), FieldType::Int32},
        FieldInfo{QStringLiteral("vc_code"), FieldType::Text},
        FieldInfo{QStringLiteral("vc_name"), FieldType::Text},
        FieldInfo{QStringLiteral("l_sclb"), FieldType::Int32},
        FieldInfo{QStringLiteral("c_flag"), FieldType::Boolean},
    });
    rs->reserve(n);
    for (int i = 1; i <= n; ++i)
        rs->appendRow({plat::Variant(i), plat::Variant(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))),
                       plat::Variant(QStringLiteral("名称%1").arg(i)), plat::Variant(1 + (i - 1) % 3),
                       plat::Variant(i % 2 == 0)});
    rs->moveFirst();
    return rs;
}

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<plat::Form>();
        form->resize(640, 360);
        grid = new plat::DBGridEh(form.get());
        grid->setGeometry(0, 0, 640, 360);
        ds = std::make_unique<plat::DataSet>();
        ds->setRecordset(makeRows(rows()));
        src = std::make_unique<plat::DataSource>();
        src->setDataSet(ds.get());
        addColumns();
        grid->setDataSource(src.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        src.reset();
        ds.reset();
    }
    virtual int rows() const { return 20; }
    virtual void addColumns()
    {
        for (const char *name : {"l_id", "vc_code", "vc_name", "l_sclb", "c_flag"}) {
            plat::ColumnEh *c = grid->columns()->add();
            c->setFieldName(QString::fromLatin1(name));
            c->title()->setCaption(QStringLiteral("标题_") + QString::fromLatin1(name));
            c->setWidth(90);
        }
    }

    // The centre of a data cell (0-based collection column, 1-based record) in grid
    // coordinates, from the view's own geometry.
    QPoint dataCellCentre(int column, int recNo) const
    {
        const QRect vp = grid->viewport()->geometry();
        return QPoint(vp.left() + grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
                      vp.top() + grid->rowViewportPosition(recNo - 1) + grid->rowHeight(recNo - 1) / 2);
    }
    QPoint titleCentre(int column) const
    {
        const QRect vp = grid->viewport()->geometry();
        return QPoint(vp.left() + grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
                      grid->horizontalHeader()->geometry().center().y());
    }

    // Presses (and releases) the mouse at a point in grid coordinates on whatever widget
    // is there (a view's viewport, a header, the frozen overlay).
    void click(const QPoint &gridPos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *target = grid->childAt(gridPos);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, b, m, target->mapFrom(grid, gridPos));
    }

    std::unique_ptr<plat::Form> form;
    plat::DBGridEh *grid = nullptr;
    std::unique_ptr<plat::DataSet> ds;
    std::unique_ptr<plat::DataSource> src;
};

} // namespace uitest
