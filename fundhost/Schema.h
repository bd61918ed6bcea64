#pragma once
// The books' schema, as the migrations that build it: each version's statements, run in
// order, one version per transaction, when the books open (Database::open). A version may
// add statements of one dialect only; "{ID}" stands for the dialect's auto-numbered key.

#include "fundhost/Database.h"

#include <QList>
#include <QStringList>

namespace fundhost::schema {

struct Migration {
    int version;
    QStringList statements;
};

// Every migration for the dialect, ascending by version.
const QList<Migration> &migrations(Dialect dialect);
int latestVersion();

} // namespace fundhost::schema
