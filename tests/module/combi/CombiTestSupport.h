#pragma once
// Shared by the portfolio window tests: a fixture that installs the scripted business
// service and leaves no window or module-wide node behind, and helpers for the windows.

#include "hostlibs/qxfa/BusinessService.h"
#include "module/combi/CombiAdjust.h"
#include "module/combi/CombiChoose.h"
#include "module/combi/Combizzzc.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Rowsets.h"
#include "tests/support/ScriptedService.h"
#include "tests/support/TestDates.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace combitest {

using testsupport::Answer;
using testsupport::Cell;
using testsupport::march25At18;
using testsupport::null;
using testsupport::num;
using testsupport::rowset;
using testsupport::ScriptedService;
using testsupport::text;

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

// The chooser's node of that portfolio or account-set code, or nullptr.
duredoz::TqxPortNode *findNode(const duredoz::TCombiChooseForm *f, const QString &code);
// A step for the open chooser: select the node of that code (none for an empty code), OK.
// Steps click directly: a message box the click opens is answered by the next queued
// answer meanwhile, and the window is not answered twice.
testsupport::ModalAnswerer::Step chooseAndOk(const QString &code);

// The message boxes a modal answerer saw, as "caption|text" lines.
QStringList messages(const testsupport::ModalAnswerer &answers);

} // namespace combitest
