#pragma once
// Helpers the list frame's units share; not part of the frame's interface.

#include "platform/data/DataSet.h"
#include "platform/data/Recordset.h"

#include <QString>

namespace duredoz::listframe {

// The platform's data set over an ADO record set: ours always has one once it opened.
inline bool isAdoDataSet(const plat::DataSet *ds) { return ds && ds->recordset(); }

inline bool isOpen(const plat::DataSet *ds) { return ds && ds->active(); }

inline bool hasRecords(const plat::DataSet *ds) { return isOpen(ds) && !ds->isEmpty(); }

// Blanks as the platform trims them: every character up to U+0020.
QString trimBlanks(const QString &s);

// The frame's own columns.
inline const QString StatusField = QStringLiteral("L_XGBZ");
inline const QString SelectField = QStringLiteral("_Select");
inline const QString MakerField = QStringLiteral("VC_MAKER");
inline const QString VerifierField = QStringLiteral("VC_FHR");

} // namespace duredoz::listframe
