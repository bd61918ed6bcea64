#pragma once
// Helpers the list frame's units share; not part of the frame's interface.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace duredoz::listframe {

// The platform's data set over an ADO record set: ours always has one once it opened.
inline bool isAdoDataSet(const plat::DataSet *ds) { return ds && ds->recordset(); }

inline bool isOpen(const plat::DataSet *ds) { return ds && ds->active(); }

inline bool hasRecords(const plat::DataSet *ds) { return isOpen(ds) && !ds->isEmpty(); }

// The record-set columns of the key fields, found once for reading many rows' keys as
// ReadKeyValueAt reads them. DataError naming a field the record set does not have.
class KeyColumns {
public:
    KeyColumns(const plat::Recordset &rs, const QStringList &fields)
    {
        for (const QString &f : fields)
            m_columns.append(rs.field(f).column());
    }
    plat::Variant at(const plat::Recordset &rs, int position) const
    {
        if (m_columns.size() == 1)
            return rs.valueAt(position, m_columns.constFirst());
        QList<plat::Variant> values;
        values.reserve(m_columns.size());
        for (int c : m_columns)
            values.append(rs.valueAt(position, c));
        return plat::Variant(values);
    }

private:
    QList<int> m_columns;
};

// Currency codes in the order operators read totals: CNY first, then alphabetically, an
// empty code last.
inline bool currencyBefore(const QString &a, const QString &b)
{
    static const QString home = QStringLiteral("CNY");
    if ((a == home) != (b == home))
        return a == home;
    if (a.isEmpty() != b.isEmpty())
        return b.isEmpty();
    return a < b;
}

// Blanks as the platform trims them: every character up to U+0020.
QString trimBlanks(const QString &s);

// The frame's own columns.
inline const QString StatusField = QStringLiteral("L_XGBZ");
inline const QString SelectField = QStringLiteral("_Select");
inline const QString MakerField = QStringLiteral("VC_MAKER");
inline const QString VerifierField = QStringLiteral("VC_FHR");

} // namespace duredoz::listframe
