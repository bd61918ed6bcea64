#pragma once
// Rowset answers for tests, written two ways: with the platform's own writer (typed
// fields), and by hand in the layout ADO itself persists (every field text, its type in a
// nested s:datatype), so that the reader is also checked against text it did not write.

#include "platform/data/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

// An empty cell is left out of its row, i.e. Null.
using Cell = std::optional<plat::Variant>;
using Row = QList<Cell>;
inline Cell text(const QString &s) { return plat::Variant(s); }
inline Cell num(double v) { return plat::Variant(v); }
inline Cell null() { return std::nullopt; }

// Text fields unless given as "name:type" (int, numeric, date).
QString rowset(const QStringList &fields, const QList<Row> &rows);

// Text fields only, each cell written as its text.
QString adoTextRowset(const QStringList &fields, const QList<Row> &rows);

} // namespace testsupport
