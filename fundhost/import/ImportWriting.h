#pragma once
// Writes what the checks of an import found to change, inside the caller's transaction:
// account sets (the importing user may use those it adds), portfolios, securities, prices
// and positions, in that order, each new entry's negative id replaced by the id the books
// give it. Many rows go in one statement (an INSERT of hundreds of rows, positions and prices
// as upserts), so that a custodian's file takes about the time its rows take to store.

#include "fundhost/import/ImportPositions.h"

namespace fundhost::importing {

class ImportWriting {
public:
    ImportWriting(const Database &db, qint64 userId, ImportData &data, ImportBooks &books, ImportPositions &positions,
                  const Progress &progress);
    void write();

private:
    void writeSets();
    void writePortfolios();
    void writeSecurities();
    void writePrices();
    void writePositions();
    qint64 setId(qint64 id) const { return id < 0 ? m_setIds[std::size_t(-id - 1)] : id; }
    qint64 combiId(qint64 id) const { return id < 0 ? m_combiIds[std::size_t(-id - 1)] : id; }
    qint64 securityId(qint64 id) const { return id < 0 ? m_securityIds[std::size_t(-id - 1)] : id; }

    const Database &m_db;
    qint64 m_userId;
    ImportData &m_data;
    ImportBooks &m_books;
    ImportPositions &m_positions;
    const Progress &m_progress;
    std::vector<qint64> m_setIds, m_combiIds, m_securityIds; // of the new entries, by -id - 1
};

} // namespace fundhost::importing
