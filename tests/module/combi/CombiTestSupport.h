#pragma once
// Shared by the portfolio window tests: a scripted business service that records every
// call and answers from per-method scripts, rowset answers built with the platform's
// writer, and a fixture that installs the service and leaves no window or module-wide
// node behind.

#include "hostlibs/qxfa/BusinessService.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/combi/Combizzzc.h"
#include "platform/data/Recordset.h"
#include "platform/data/Variant.h"
#include "tests/support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace combitest {

struct Answer {
    int status = 0;
    QString result;    // the answer's XML text on success
    QString errorText; // the operator's message
};

class ScriptedService : public qxfa::BusinessService {
public:
    struct Call {
        QString method;
        QString param;
    };

    // Each method answers its queue in turn and then repeats the last answer; a method
    // without script fails with a message naming it.
    QHash<QString, QList<Answer>> scripts;
    QHash<QString, QPair<QStringList, QStringList>> dictionaries;
    double dbDate = 0;
    QString info = QStringLiteral("<ModuleInfo UserCode=\"tester\" Module=\"duRedoz\"/>");
    QList<Call> calls;

    void answer(const QString &method, const Answer &a) { scripts[method] = {a}; }

    int call(const QString &method, const QString &paramText, plat::Variant &result, QString &errorText) override;
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override;
    double databaseDate() override { return dbDate; }
    QString moduleInfo() override { return info; }

    QList<Call> callsOf(const QString &method) const;
    QStringList methods() const;
};

// A rowset answer: text fields unless given as "name:type" (int, numeric, date).
// An empty optional value is left out of the row, i.e. Null.
using Cell = std::optional<plat::Variant>;
QString rowset(const QStringList &fields, const QList<QList<Cell>> &rows);
inline Cell text(const QString &s) { return plat::Variant(s); }
inline Cell num(double v) { return plat::Variant(v); }
inline Cell null() { return std::nullopt; }

// 25 March 2008, 18:00 as a day number; its day number is 39532.
double march25At18();

// Installs a fresh scripted service with the usual dictionaries and the database date of
// 25 March 2008, 18:00; destroys every window and forgets the module-wide nodes afterwards.
class CombiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A node held by the test (not by a chooser tree).
    duredoz::TqxPortNode *portfolio(const QString &fundId, const QString &code);
    duredoz::TCombiAdjustForm *newAdjustForm();

    ScriptedService service;
    std::unique_ptr<qxfa::ServiceInstallation> installation;
    QList<std::shared_ptr<duredoz::TqxPortNode>> nodes;
};

// Clicks the button once the answering step has returned: a click that opens a message box
// must not block the step, or nothing could answer that box.
void clickLater(QAbstractButton *button);

// The chooser's node of that portfolio or account-set code, or nullptr.
duredoz::TqxPortNode *findNode(const duredoz::TCombiChooseForm *f, const QString &code);
// A step for the open chooser: select the node of that code (none for an empty code), OK.
testsupport::ModalAnswerer::Step chooseAndOk(const QString &code);

// The message boxes a modal answerer saw, as "caption|text" lines.
QStringList messages(const testsupport::ModalAnswerer &answers);

} // namespace combitest
