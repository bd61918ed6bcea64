/*
 * Builds the XML parameter texts of the portfolio calls, runs list calls with error reporting, and
 * parses account-set ids. The three Param builders put text values through XmlEscaped, while
 * numbers go in as plain digits.
 */
#include "module/combi/CombiParams.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "hostlibs/qxlib/qxFunctions.h"

namespace duredoz {

// Makes one pass over the source, so the ampersands it writes are not escaped again: A&B<1 becomes
// A&amp;B&lt;1.
QString XmlEscaped(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': s += QStringLiteral("&amp;"); break;
        case u'<': s += QStringLiteral("&lt;"); break;
        case u'>': s += QStringLiteral("&gt;"); break;
        case u'"': s += QStringLiteral("&quot;"); break;
        case u'\'': s += QStringLiteral("&apos;"); break;
        default: s += c;
        }
    }
    return s;
}

// Built by concatenation: a value holding "%1" must never be taken for a placeholder.
QString CombiListParam(int fundId, const QString &combiId, const QString &ywrq)
{
    return QStringLiteral("<Param FundID=\"") + QString::number(fundId) + QStringLiteral("\" CombiID=\"") + XmlEscaped(combiId)
        + QStringLiteral("\" YWRQ=\"") + XmlEscaped(ywrq) + QStringLiteral("\" />");
}

// The date attribute is lower-case ywrq here but YWRQ in CombiListParam; XML names are
// case-sensitive, so the two are not interchangeable.
QString CombiRecordParam(int fundId, const QString &combiId, int ywrq)
{
    return QStringLiteral("<Param FundID=\"") + QString::number(fundId) + QStringLiteral("\" CombiID=\"") + XmlEscaped(combiId)
        + QStringLiteral("\" ywrq=\"") + QString::number(ywrq) + QStringLiteral("\" />");
}

QString CombiTransferParam(int fundIdZc, const QString &combiId, int fundIdZr, int priceMode, int ywrq)
{
    return QStringLiteral("<Param FundID_ZC=\"") + QString::number(fundIdZc) + QStringLiteral("\"  CombiID=\"") + XmlEscaped(combiId)
        + QStringLiteral("\" FundID_ZR=\"") + QString::number(fundIdZr) + QStringLiteral("\" a_l_jgtype=\"") + QString::number(priceMode)
        + QStringLiteral("\" ywrq=\"") + QString::number(ywrq) + QStringLiteral("\" />");
}

std::optional<plat::Variant> CallForList(const QString &method, const QString &param, const QString &caption)
{
    plat::Variant result;
    QString errorText;
    if (qxfa::BussinessMethod(method, param, result, errorText) < 0) {
        // A failure without a text shows no box. The caller still sees it, because an empty
        // optional means failure, not an empty list.
        if (!errorText.isEmpty())
            qxMsgBox(errorText, caption, 48);
        return std::nullopt;
    }
    return result;
}

// On failure id keeps its value. " 12 " gives 12, while "12a" and "2147483648" give false.
bool AccountSetId(const QString &text, int &id)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        id = v;
    return ok;
}

} // namespace duredoz
