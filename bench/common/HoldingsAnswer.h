#pragma once
// A holdings answer as the host's "CombiCC_List" gives it: the seventeen fields of the
// holdings list, rows of plausible portfolios, securities and amounts, as rowset XML.
// Deterministic for a given seed, so that runs compare.

#include "platform/data/Recordset.h"

#include <QByteArray>

namespace bench {

QList<plat::FieldInfo> holdingsFields();
QByteArray makeHoldingsAnswer(int rows, quint32 seed = 20240102);

} // namespace bench
