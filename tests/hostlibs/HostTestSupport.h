#pragma once
// Test support: a scripted business service and a small writer of rowset answers.

#include "hostlibs/qxfa/BusinessService.h"
#include "platform/data/Variant.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace hosttest {

// Answers from tables set up by each test; records the business calls it receives.
class ScriptedService : public qxfa::BusinessService {
public:
    struct Call {
        QString method;
        QString param;
    };
    using Handler = std::function<int(const QString &param, plat::Variant &result, QString &errorText)>;

    QHash<QString, QPair<QStringList, QStringList>> dictionaries;
    double dbDate = 0;
    QString info;
    QHash<QString, Handler> methods;
    QList<Call> calls;

    int call(const QString &method, const QString &paramText, plat::Variant &result,
             QString &errorText) override
    {
        calls.append({method, paramText});
        const auto it = methods.constFind(method);
        if (it == methods.constEnd()) {
            errorText = QStringLiteral("unknown method ") + method;
            return -1;
        }
        return (*it)(paramText, result, errorText);
    }

    bool dictionary(const QString &name, QStringList &codes, QStringList &captions) override
    {
        const auto it = dictionaries.constFind(name);
        if (it == dictionaries.constEnd())
            return false;
        codes = it->first;
        captions = it->second;
        return true;
    }

    double databaseDate() override { return dbDate; }
    QString moduleInfo() override { return info; }
};

// 25 March 2008, 18:00 as a day number.
inline double march25At18()
{
    return plat::toDayNumber(QDateTime(QDate(2008, 3, 25), QTime(18, 0)));
}

// A rowset answer with text fields; a row's nullopt value is left out, i.e. Null.
using Row = QList<std::optional<QString>>;
QString rowsetAnswer(const QStringList &fields, const QList<Row> &rows);

} // namespace hosttest
