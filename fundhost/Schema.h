#pragma once
// The books' schema, as the migrations that build it: each version's statements, run in
// order, one version per transaction, when the books open (Database::open). A version may
// add statements of one dialect only; "{ID}" stands for the dialect's auto-numbered key. A
// version whose rows need the program's own computing (hashes) has a fill step between its
// statements and those that follow it.

#include "fundhost/Database.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace fundhost::schema {

struct Migration {
    int version;
    QStringList statements;
    std::function<void(const Database &)> fill = {}; // inside the version's transaction
    QStringList after = {};                           // run after the fill
};

// Every migration for the dialect, ascending by version.
const QList<Migration> &migrations(Dialect dialect);
int latestVersion();

} // namespace fundhost::schema
