#pragma once
// Importing the books' master data and positions from the files operators already have:
// XLSX workbooks (a sheet per kind) and CSV files (one kind per file), see ImportColumns.h
// for the titles and CellValues.h for the values. Several files go in together. The whole
// of them is checked first; with any problem nothing is written; without one everything is
// written in one transaction (SQLite's BEGIN IMMEDIATE; on PostgreSQL with the portfolios
// whose positions change locked, as a transfer locks them), or, as a dry run, nothing is
// and the report says what would be. A conflict the server rolls back runs again.
//
// Not a business method of the gateway: the plug-in never calls it, and an import needs a
// file, a progress report and a cancel that a parameter text cannot carry.
//
// An instance belongs to the thread of its database connection. The user is fixed at
// construction: existing account sets need the user's right to them, and the account sets
// an import adds are the user's to use.

#include "fundhost/Database.h"
#include "fundhost/import/ImportReport.h"

#include <functional>

namespace fundhost {

// Told what an import does and how far it is (total 0 when not known); false cancels it,
// and nothing is written.
using ImportProgress = std::function<bool(const QString &phase, qint64 done, qint64 total)>;

class BooksImport {
public:
    // ServiceError when the user is unknown.
    BooksImport(Database &db, const QString &userCode);

    ImportReport run(const QStringList &files, bool dryRun, const ImportProgress &progress = {});

private:
    ImportReport runChecked(const QStringList &files, bool dryRun, const ImportProgress &progress);

    Database &m_db;
    qint64 m_userId = 0;
};

// Makes empty books in a database that holds none: the markets and investment types the
// import refers to, and the one user, who imports; ServiceError when it holds users or
// account sets already.
void makeEmptyBooks(Database &db, const QString &userCode, const QString &userName);

// Writes the workbook operators fill in: a sheet per kind with its titles and one example
// row (codes formatted as text). False with *error when it cannot be written.
bool writeImportTemplate(const QString &path, QString *error = nullptr);

} // namespace fundhost
