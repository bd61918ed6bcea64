/*
 * Plays back a test's answers to service calls, logging each call before looking for its answer,
 * so that one failing for want of a script is recorded as well.
 */
#include "tests/support/ScriptedService.h"

namespace testsupport {

int ScriptedService::call(const QString &method, const QString &paramText, plat::Variant &result,
                          QString &errorText)
{
    calls.append({method, paramText});
    if (const auto h = handlers.constFind(method); h != handlers.constEnd())
        return (*h)(paramText, result, errorText);
    auto it = scripts.find(method);
    if (it == scripts.end() || it->isEmpty()) {
        errorText = QStringLiteral("no script for ") + method;
        return -1;
    }
    // With A and B queued, three calls get A, B and B, since the last entry is read but not
    // removed.
    const Answer a = it->size() > 1 ? it->takeFirst() : it->first();
    // A negative status leaves the caller's result as it was; the error text is copied either way.
    if (a.status >= 0)
        result = plat::Variant(a.result);
    errorText = a.errorText;
    return a.status;
}

bool ScriptedService::dictionary(const QString &name, QStringList &codes, QStringList &captions)
{
    const auto it = dictionaries.constFind(name);
    if (it == dictionaries.constEnd())
        return false;
    codes = it->first;
    captions = it->second;
    return true;
}

QList<ScriptedService::Call> ScriptedService::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : calls)
        if (c.method == method)
            out.append(c);
    return out;
}

QStringList ScriptedService::methods() const
{
    QStringList out;
    for (const Call &c : calls)
        out.append(c.method);
    return out;
}

} // namespace testsupport
