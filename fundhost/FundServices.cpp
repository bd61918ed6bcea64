/*
 * Answers the gateway's requests over one database connection and one logged-in user. A business
 * call goes through dispatch, which finds the method in the table and applies the read-only rule;
 * around it, call adds a shared limit on waiting, repeats after a conflict, and turns exceptions
 * into a status and a message. Dictionaries and the database date take a shorter way: they query
 * directly and log a failure instead of passing on its text.
 */
#include "fundhost/FundServices.h"

#include "fundhost/ServiceMethods.h"

#include <QDateTime>

#include <pugixml.hpp>

namespace fundhost {

namespace {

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
    // The constructor throws for an unknown user; here that becomes a null result with the
    // message, as for a database that fails to open.
    try {
        return std::make_unique<FundServices>(std::move(db), userCode);
    } catch (const ServiceError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
}

// m_db is declared before m_session and so is initialised first. The session is built on *m_db, so
// the two members must keep that order.
FundServices::FundServices(std::unique_ptr<Database> db, const QString &userCode)
    : m_db(std::move(db)), m_session(*m_db, userCode)
{
}

FundServices::~FundServices() = default;

QStringList FundServices::methodNames()
{
    QStringList names;
    for (const ServiceMethod &m : serviceMethods())
        names << QString::fromLatin1(m.name);
    return names;
}

QStringList FundServices::dictionaryNames()
{
    return {QStringLiteral("基金账套"), QStringLiteral("管理账套"), QStringLiteral("用户账套"),
            QStringLiteral("交易市场"), QStringLiteral("投资类型"), QStringLiteral("用户列表")};
}

// --- the gateway's entry points ----------------------------------------------------------

ServiceAnswer FundServices::dispatch(const QString &method, const QString &paramText)
{
    const ServiceMethod *m = findServiceMethod(method);
    if (!m)
        throw ServiceError(QStringLiteral("未知的业务方法：%1").arg(method));
    // refusedOnReadOnly is both switch and text: null lets a method run on read-only books,
    // otherwise it completes the refusal message.
    if (m->refusedOnReadOnly && m_db->isReadOnly())
        throw ServiceError(QStringLiteral("账簿为只读，不能%1").arg(QString::fromUtf8(m->refusedOnReadOnly)));
    return m->run(m_session, paramText);
}

int FundServices::call(const QString &method, const QString &paramText, plat::Variant &result,
                       QString &errorText)
{
    // Cleared first, so that a failed call does not hand back an earlier answer.
    result = plat::Variant();
    errorText.clear();
    try {
        // Stands outside the loop, so that repeated attempts draw on one allowance instead of
        // starting a new one.
        const WaitBudget budget(*m_db);
        ServiceAnswer a;
        // Ends by break or by an exception: a conflict in attempt 1 or 2 leads to another round,
        // one in attempt 3 is thrown on to the handlers below.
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
        param = m_session.userId();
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
        // The statements with a placeholder are the ones that set param, so its validity tells
        // whether there is a value to bind.
        if (param.isValid())
            Database::exec(q, {param});
        else
            Database::exec(q);
        // Filled apart and assigned at the end, so a query that throws leaves the caller's lists
        // untouched.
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
    root.append_attribute("UserID").set_value(static_cast<long long>(m_session.userId()));
    root.append_attribute("UserCode").set_value(m_session.userCode().toUtf8().constData());
    root.append_attribute("UserName").set_value(m_session.userName().toUtf8().constData());
    root.append_attribute("Module").set_value("duRedoz");
    root.append_attribute("ModuleName").set_value("投资组合调整");
    root.append_attribute("Host").set_value("fundhost");
    // pugixml may hand its output over in several pieces. They are joined here as UTF-8 bytes and
    // decoded once complete.
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    doc.document_element().print(w, "", pugi::format_raw);
    return QString::fromUtf8(w.out);
}

} // namespace fundhost
