#include "fundhost/FundServices.h"

#include <QDateTime>
#include <QHash>

#include <pugixml.hpp>

namespace fundhost {

namespace {

const QString kAccountList = QStringLiteral("Account_List_User1");
const QString kRecord = QStringLiteral("CombiCC_record");
const QString kList = QStringLiteral("CombiCC_List");
const QString kReceivers = QStringLiteral("Get_HrZtList1");
const QString kTransfer = QStringLiteral("CombiCC_ZC");
const QString kJournal = QStringLiteral("CombiZC_List");
const QString kJournalLines = QStringLiteral("CombiZC_Lines");
const QString kVerify = QStringLiteral("CombiZC_Verify");
const QString kUnVerify = QStringLiteral("CombiZC_UnVerify");
const QString kUndo = QStringLiteral("CombiZC_Undo");
const QString kEvents = QStringLiteral("CombiZC_Events");
const QString kValuation = QStringLiteral("Valuation_List");

// A transaction the server rolled back for a conflict runs again, a few times at most.
constexpr int kConflictAttempts = 3;

} // namespace

// --- construction ----------------------------------------------------------------------

std::unique_ptr<FundServices> FundServices::open(const DatabaseSettings &settings, const QString &userCode,
                                                 QString *error)
{
    std::unique_ptr<Database> db = Database::open(settings, error);
    if (!db)
        return nullptr;
    try {
        return std::make_unique<FundServices>(std::move(db), userCode);
    } catch (const ServiceError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
}

FundServices::FundServices(std::unique_ptr<Database> db, const QString &userCode) : m_db(std::move(db))
{
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT l_id, vc_code, vc_name FROM users WHERE vc_code = ?"));
    Database::exec(q, {userCode});
    if (!q.next())
        throw ServiceError(QStringLiteral("用户“%1”不存在").arg(userCode));
    m_userId = q.value(0).toLongLong();
    m_userCode = q.value(1).toString();
    m_userName = q.value(2).toString();
}

FundServices::~FundServices() = default;

QStringList FundServices::methodNames()
{
    return {kAccountList, kRecord, kList, kReceivers, kTransfer, kJournal, kJournalLines, kVerify, kUnVerify, kUndo,
            kEvents, kValuation};
}

QStringList FundServices::dictionaryNames()
{
    return {QStringLiteral("基金账套"), QStringLiteral("管理账套"), QStringLiteral("用户账套"),
            QStringLiteral("交易市场"), QStringLiteral("投资类型"), QStringLiteral("用户列表")};
}

// --- the gateway's entry points ----------------------------------------------------------

QString FundServices::readOnlyRefusal(const QString &method) const
{
    if (!m_db->isReadOnly())
        return {};
    // "CombiCC_record" lists a day as it was generated (HoldingsMethods.cpp).
    static const QHash<QString, QString> what = {
        {kTransfer, QStringLiteral("调出持仓")},
        {kVerify, QStringLiteral("复核")},
        {kUnVerify, QStringLiteral("取消复核")},
        {kUndo, QStringLiteral("撤销调出")},
    };
    const auto it = what.constFind(method);
    return it == what.constEnd() ? QString() : QStringLiteral("账簿为只读，不能%1").arg(*it);
}

FundServices::Answer FundServices::dispatch(const QString &method, const QString &paramText)
{
    if (const QString refusal = readOnlyRefusal(method); !refusal.isEmpty())
        throw ServiceError(refusal);
    if (method == kAccountList)
        return accountListUser(paramText);
    if (method == kRecord)
        return generateHoldings(paramText);
    if (method == kList)
        return listHoldings(paramText);
    if (method == kReceivers)
        return receivingAccountSets(paramText);
    if (method == kTransfer)
        return transferHoldings(paramText);
    if (method == kJournal)
        return listTransfers(paramText);
    if (method == kJournalLines)
        return transferLines(paramText);
    if (method == kVerify)
        return verifyTransfer(paramText);
    if (method == kUnVerify)
        return unVerifyTransfer(paramText);
    if (method == kUndo)
        return undoTransfer(paramText);
    if (method == kEvents)
        return transferEvents(paramText);
    if (method == kValuation)
        return listValuation(paramText);
    throw ServiceError(QStringLiteral("未知的业务方法：%1").arg(method));
}

int FundServices::call(const QString &method, const QString &paramText, plat::Variant &result,
                       QString &errorText)
{
    result = plat::Variant();
    errorText.clear();
    try {
        const WaitBudget budget(*m_db);
        Answer a;
        for (int attempt = 1;; ++attempt) {
            try {
                a = dispatch(method, paramText);
                break;
            } catch (const DatabaseError &e) {
                // Rolled back already (the transaction's scope ended); nothing half-done.
                if (e.kind() != DatabaseError::Kind::Conflict || attempt >= kConflictAttempts)
                    throw;
            }
        }
        result = plat::Variant::fromUtf8(a.xml);
        errorText = a.message;
        return 0;
    } catch (const ServiceError &e) {
        errorText = e.message();
    } catch (const plat::DataError &e) {
        errorText = QStringLiteral("生成应答失败：%1").arg(e.message());
    } catch (const std::exception &e) {
        errorText = QStringLiteral("业务处理失败：%1").arg(QString::fromLocal8Bit(e.what()));
    }
    return -1;
}

bool FundServices::dictionary(const QString &name, QStringList &codes, QStringList &captions)
{
    QString sql;
    QVariant param;
    if (name == u"基金账套" || name == u"管理账套") {
        sql = QStringLiteral("SELECT l_id, vc_name FROM account_sets WHERE l_kind = ? ORDER BY l_id");
        param = name == u"基金账套" ? 1 : 2;
    } else if (name == u"用户账套") {
        sql = QStringLiteral("SELECT a.l_id, a.vc_name FROM account_sets a JOIN user_account_sets u"
                             " ON u.l_fund = a.l_id WHERE u.l_user = ? ORDER BY a.l_id");
        param = m_userId;
    } else if (name == u"交易市场") {
        sql = QStringLiteral("SELECT l_code, vc_name FROM markets ORDER BY l_code");
    } else if (name == u"投资类型") {
        sql = QStringLiteral("SELECT l_code, vc_name FROM invest_types ORDER BY l_code");
    } else if (name == u"用户列表") {
        sql = QStringLiteral("SELECT vc_code, vc_name FROM users ORDER BY vc_code");
    } else {
        return false;
    }
    try {
        QSqlQuery q = m_db->prepare(sql);
        if (param.isValid())
            Database::exec(q, {param});
        else
            Database::exec(q);
        QStringList c, n;
        while (q.next()) {
            c << q.value(0).toString();
            n << q.value(1).toString();
        }
        codes = c;
        captions = n;
        return true;
    } catch (const ServiceError &e) {
        qWarning("dictionary %s: %s", qPrintable(name), qPrintable(e.message()));
        return false;
    }
}

double FundServices::databaseDate()
{
    try {
        return plat::toDayNumber(m_db->serverNow());
    } catch (const ServiceError &e) {
        // The callers fall back to the local clock when the host cannot say.
        qWarning("database date: %s", qPrintable(e.message()));
        return plat::toDayNumber(QDateTime::currentDateTime());
    }
}

QString FundServices::moduleInfo()
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ModuleInfo");
    root.append_attribute("UserID").set_value(static_cast<long long>(m_userId));
    root.append_attribute("UserCode").set_value(m_userCode.toUtf8().constData());
    root.append_attribute("UserName").set_value(m_userName.toUtf8().constData());
    root.append_attribute("Module").set_value("duRedoz");
    root.append_attribute("ModuleName").set_value("投资组合调整");
    root.append_attribute("Host").set_value("fundhost");
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    doc.document_element().print(w, "", pugi::format_raw);
    return QString::fromUtf8(w.out);
}

// --- checks shared by the methods ------------------------------------------------------

FundServices::AccountSet FundServices::usableAccountSet(int id, const QString &role)
{
    QSqlQuery q = m_db->prepare(QStringLiteral(
        "SELECT a.l_id, a.vc_code, a.vc_name, (SELECT COUNT(*) FROM user_account_sets u"
        " WHERE u.l_user = ? AND u.l_fund = a.l_id) FROM account_sets a WHERE a.l_id = ?"));
    Database::exec(q, {m_userId, id});
    if (!q.next())
        throw ServiceError(QStringLiteral("%1 %2 不存在").arg(role).arg(id));
    AccountSet s{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    if (q.value(3).toInt() == 0)
        throw ServiceError(QStringLiteral("用户“%1”无权使用%2 %3").arg(m_userName, role).arg(s.id));
    return s;
}

FundServices::Portfolio FundServices::requirePortfolio(const AccountSet &set, const QString &code)
{
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT l_id, vc_code, vc_name FROM portfolios"
                                               " WHERE l_fund = ? AND vc_code = ?"));
    Database::exec(q, {set.id, code});
    if (!q.next())
        throw ServiceError(QStringLiteral("账套 %1_%2 中没有投资组合“%3”").arg(set.id).arg(set.name, code));
    Portfolio p{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    q.finish();
    return p;
}

void FundServices::lockPortfolios(qint64 a, qint64 b)
{
    // Always in the order of their ids, so that two writers never wait for each other in a
    // circle (two transfers in opposite directions between the same portfolios).
    m_db->lockRows(QStringLiteral("SELECT l_id FROM portfolios WHERE l_id IN (?, ?) ORDER BY l_id FOR UPDATE"),
                   {qMin(a, b), qMax(a, b)});
}

} // namespace fundhost
