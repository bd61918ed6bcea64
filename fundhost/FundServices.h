#pragma once
// The reference host's business services over its database: the business methods the
// plug-in calls, the dictionaries, the database date and the module information that
// qxCommon asks for. Install one into the gateway with qxfa::installBusinessService (or
// qxfa::ServiceInstallation); the installer keeps ownership.
//
// An instance belongs to the thread that opened it (its database connection does). The
// logged-in user is fixed at construction; parameter texts never name the user.
//
// Answers are rowset XML, handed over as a text kept in UTF-8 (plat::Variant::fromUtf8):
// a 1,000,000-holding list is some 320 MB that way, half of what a QString would take.
// Amounts (quantity, cost, accrued interest, interest adjustment, fair-value change) are
// exact decimals of precision 19 and scale 4 ("number"/"numeric"), stored as integers in
// ten-thousandths; market values round half away from zero to 4 places. Every failure answers status -1 with a Chinese message and leaves the database
// unchanged. All lock waits of one call together last at most the settings' BusyTimeout;
// a call the server rolls back for a conflict (deadlock, serialization) runs again, a few
// times at most. A transfer books both legs in one transaction (README, "Transfers and
// their legs"). On read-only books (Database::isReadOnly) the methods that write refuse
// with "账簿为只读，不能…" and the others answer as usual.

#include "fundhost/Database.h"
#include "fundhost/FundhostExport.h"
#include "hostlibs/qxfa/BusinessService.h"

#include <memory>

namespace fundhost {

class FUNDHOST_EXPORT FundServices : public qxfa::BusinessService {
public:
    // Opens the books (migrating them) and logs in the user with that code.
    // nullptr with *error when the database cannot be opened or the user is unknown.
    static std::unique_ptr<FundServices> open(const DatabaseSettings &settings, const QString &userCode,
                                              QString *error = nullptr);
    // Takes an open database; ServiceError when the user is unknown.
    FundServices(std::unique_ptr<Database> db, const QString &userCode);
    ~FundServices() override;

    int call(const QString &method, const QString &paramText, plat::Variant &result,
             QString &errorText) override;
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override;
    double databaseDate() override;
    QString moduleInfo() override;

    Database &database() { return *m_db; }
    QString userCode() const { return m_userCode; }
    QString userName() const { return m_userName; }

    static QStringList methodNames();
    static QStringList dictionaryNames();

private:
    struct AccountSet {
        qint64 id = 0;
        QString code;
        QString name;
    };
    struct Portfolio {
        qint64 id = 0;
        QString code;
        QString name;
    };

    struct Answer {
        QByteArray xml;  // the answer's rowset XML in UTF-8, empty for methods that only act
        QString message; // for the operator
    };
    Answer dispatch(const QString &method, const QString &paramText);
    Answer accountListUser(const QString &param);
    Answer generateHoldings(const QString &param);
    Answer listHoldings(const QString &param);
    Answer receivingAccountSets(const QString &param);
    Answer transferHoldings(const QString &param);
    // The holdings valuation table (ValuationMethods.cpp).
    Answer listValuation(const QString &param);

    // The transfer journal (JournalMethods.cpp) and its reversal (Reversal.cpp).
    Answer listTransfers(const QString &param);
    Answer transferLines(const QString &param);
    Answer verifyTransfer(const QString &param);
    Answer unVerifyTransfer(const QString &param);
    Answer undoTransfer(const QString &param);
    Answer transferEvents(const QString &param); // JournalEvents.cpp
    struct JournalEntry {
        qint64 id = 0;
        qint64 maker = 0;
        QString makerName;
        QString verifierName;
        QChar state; // '0' made, '1' verified, '2' reversed
        AccountSet from, to;
        qint64 giving = 0, receiving = 0; // portfolios
        QString combiCode;
        qint64 day = 0;
    };
    // The entry of the parameter's "TransferID", when the user may use both its account
    // sets; locked (PostgreSQL) when asked, for a change. ServiceError otherwise.
    JournalEntry journalEntry(const QString &param, bool forUpdate);
    // " by the user now": the time text the journal keeps.
    QString journalTime() const;
    // ServiceError unless the entry exists and the user may use one of its account sets.
    void requireReadableEntry(qint64 id);
    // The parameter's optional "Reason": what the operator gave as the reason for a change.
    static QString reasonOf(const QString &param);
    // The operator's message when the books are read-only and the method writes; empty
    // when it may run.
    QString readOnlyRefusal(const QString &method) const;

    // "CombiCC_record" on read-only books: the day's stored lines while they are what
    // generating would give; ServiceError otherwise.
    Answer generatedAsTheyAre(const Portfolio &combi, qint64 day, qint64 lines);

    AccountSet usableAccountSet(int id, const QString &role);
    Portfolio requirePortfolio(const AccountSet &set, const QString &code);
    // Row locks on both portfolios (PostgreSQL), in one fixed order.
    void lockPortfolios(qint64 a, qint64 b);

    std::unique_ptr<Database> m_db;
    qint64 m_userId = 0;
    QString m_userCode;
    QString m_userName;
};

} // namespace fundhost
