#pragma once
// The records of an import held against the books: account sets, portfolios, securities and
// prices found in the books or added by the file, what each row changes, and every reason a
// row cannot go in. The books' entries keep their ids; those the file adds get negative ids
// (-1, -2, … per kind) until they are written, so that a dry run and an import check alike.
// Reads only: the writing is ImportWriting's.

#include "fundhost/Database.h"
#include "fundhost/import/ImportData_p.h"
#include "fundhost/import/ImportReading.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace fundhost::importing {

class ImportBooks {
public:
    ImportBooks(const Database &db, qint64 userId, ImportData &data, ImportReport &report, const CodeList &markets,
                const Progress &progress);

    void checkAccountSets();
    void checkPortfolios();
    void checkSecurities();
    void checkPrices();
    // Resolves every position's portfolio and security; the rows that name none get problems.
    void resolvePositions();

    // --- what the checks found, for the positions and for the writing ---------------------
    struct Set {
        qint64 id = 0;
        QString code, name;
        int type = 1;
        bool usable = false;
        qint64 explicitId = 0; // a new set the file numbers itself
    };
    struct Portfolio {
        qint64 id = 0, set = 0;
        QString code, name;
    };
    struct Security {
        qint64 id = 0;
        quint32 code = 0;
        int market = 0, type = 0;
        QString name, currency, attribute;
    };
    std::vector<Set> newSets, changedSets;
    std::vector<Portfolio> newPortfolios, changedPortfolios;
    std::vector<Security> newSecurities, changedSecurities;
    std::vector<quint32> pricesToWrite; // indexes into ImportData::prices
    // The portfolio of each ImportData::positionPortfolios entry, 0 when it names none.
    std::vector<qint64> positionCombis;

    const Set *setById(qint64 id) const;
    const Portfolio *portfolioById(qint64 id) const;
    QString setText(qint64 setId) const; // "账套 1_稳健增长…"
    QString securityText(qint64 id) const;
    QString marketName(int market) const { return m_markets.names.value(market); }
    // Keeps an example of a change for the operator; only while notingChanges(), which
    // counts the change when the examples are full, so that a million changes cost no texts.
    bool notingChanges();
    void noteChange(const QString &text);

private:
    struct SecurityEntry {
        quint32 code;
        qint32 market;
        qint64 id;
        bool operator<(const SecurityEntry &o) const { return code != o.code ? code < o.code : market < o.market; }
    };
    struct Details {
        QString name, currency, attribute;
        int type = 0;
    };

    void loadSets();
    void loadSecurities();
    void findCodeTwins();
    // The set a row names; empty when found, else why not (one the user may not use too).
    QString resolveSet(const SetRef &ref, qint64 &id) const;
    // The security of a code and an optional market; empty when found, else why not.
    QString resolveSecurity(quint32 code, qint32 market, qint64 &id) const;
    QString codeTwinProblem(quint32 code) const;

    const Database &m_db;
    qint64 m_userId;
    ImportData &m_data;
    ImportReport &m_report;
    Problems m_problems;
    const CodeList &m_markets;
    const Progress &m_progress;

    std::vector<Set> m_sets; // the books' and the file's
    QHash<QString, qsizetype> m_setByCode;
    QHash<qint64, qsizetype> m_setById;
    std::vector<Portfolio> m_portfolios;
    QHash<QPair<qint64, QString>, qsizetype> m_portfolioByKey;
    QHash<qint64, qsizetype> m_portfolioById;
    std::vector<SecurityEntry> m_securities; // sorted by code and market once loaded
    QHash<qint64, Details> m_details;        // of the books' securities the file lists
    QHash<quint32, QString> m_codeTwins;     // codes that differ from another only by leading zeros
    QHash<qint64, QString> m_newSecurityText;
    mutable QHash<qint64, QString> m_securityTexts; // "code name" of the books' securities, as asked for
};

} // namespace fundhost::importing
