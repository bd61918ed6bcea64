/*
 * Builds small record sets from plain lists of fields and values and joins a data set's current
 * row into one string, so that a test can state its data and its expected row in a line or two.
 */
#pragma once
// Small record-set fixtures for the data-set tests.

#include "platform/data/DataSet.h"

#include <QStringList>

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace fixtures {

using namespace plat;

inline FieldInfo fieldInfo(const QString &name, FieldType type, int precision = 0, int scale = 0)
{
    FieldInfo f;
    f.name = name;
    f.type = type;
    f.precision = precision;
    f.scale = scale;
    return f;
}

// The text must be a valid decimal, because the parse result is dereferenced directly. Text keeps
// digits that a double literal could not hold exactly, such as 10.123456.
inline Decimal dec(const char *text) { return *Decimal::fromString(QString::fromLatin1(text)); }

inline RecordsetPtr recordset(const QList<FieldInfo> &fields, const QList<QList<Variant>> &rows)
{
    // Values in a row follow the order of the fields. An empty row list gives columns only.
    RecordsetPtr rs = Recordset::create(fields);
    for (const auto &row : rows)
        rs->appendRow(row);
    return rs;
}

// Holdings-like rows: l_id, vc_zqdm, en_cb (decimal scale 6), l_sl (Int64).
inline RecordsetPtr holdings()
{
    // The rows hold edge cases: "Abc" and "abc" differ only in case, row 4 has nulls, and -1.00005
    // lies exactly halfway between two four-decimal values.
    return recordset({fieldInfo(QStringLiteral("l_id"), FieldType::Int32),
                      fieldInfo(QStringLiteral("vc_zqdm"), FieldType::Text),
                      fieldInfo(QStringLiteral("en_cb"), FieldType::Decimal, 18, 6),
                      fieldInfo(QStringLiteral("l_sl"), FieldType::Int64)},
                     {{1, u"600000", dec("10.123456"), qint64(100)},
                      {2, u"000001", dec("2.5"), qint64(200)},
                      {3, u"Abc", dec("-1.00005"), qint64(300)},
                      {4, u"abc", Variant::null(), Variant::null()},
                      {5, u"300001", dec("0"), qint64(500)}});
}

// One row as text, "1|600000|10.1235|100", for whole-row comparisons.
inline QString rowText(const DataSet &ds)
{
    // Display formats set on the fields show up here.
    QStringList parts;
    for (int i = 0; i < ds.fieldCount(); ++i)
        parts << ds.field(i)->displayText();
    return parts.join(u'|');
}

} // namespace fixtures
