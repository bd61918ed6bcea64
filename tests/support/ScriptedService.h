#pragma once
// A business service for tests: answers from what each test sets up and records every call
// it receives. A method answers through its handler when it has one, otherwise from its
// queue of scripted answers; a method with neither fails with a message naming it.

#include "hostlibs/qxfa/BusinessService.h"
#include "platform/data/Variant.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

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
    using Handler = std::function<int(const QString &param, plat::Variant &result, QString &errorText)>;

    // Each queue answers in turn and then repeats its last answer.
    QHash<QString, QList<Answer>> scripts;
    QHash<QString, Handler> handlers;
    QHash<QString, QPair<QStringList, QStringList>> dictionaries;
    double dbDate = 0;
    QString info;
    QList<Call> calls;

    void answer(const QString &method, const Answer &a) { scripts[method] = {a}; }

    int call(const QString &method, const QString &paramText, plat::Variant &result, QString &errorText) override;
    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override;
    double databaseDate() override { return dbDate; }
    QString moduleInfo() override { return info; }

    QList<Call> callsOf(const QString &method) const;
    // The methods called, in order.
    QStringList methods() const;
};

} // namespace testsupport
