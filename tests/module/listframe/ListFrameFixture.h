#pragma once
// Small record-set fixtures for the list frame's tests.

#include "module/listframe/Base_ListFrame.h"
#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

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

inline Variant dec(const char *text) { return Variant(*plat::Decimal::fromString(QString::fromLatin1(text))); }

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

} // namespace lftest
