#pragma once
// A holdings answer as the host's "CombiCC_List" gives it: the seventeen fields of the
// holdings list, rows of plausible portfolios, securities and amounts, as rowset XML.
// Deterministic for a given seed, so that runs compare.

#include "platform/data/Recordset.h"

#include <QByteArray>

namespace bench {

QList<plat::FieldInfo> holdingsFields();
// Rows in the order drawn; or the same rows by security code (vc_zqdm, ties as drawn), the
// order the reference host lists them in.
enum class RowOrder { Drawn, ByCode };
QByteArray makeHoldingsAnswer(int rows, quint32 seed = 20240102, RowOrder order = RowOrder::Drawn);

} // namespace bench
