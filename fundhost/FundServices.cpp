#include "fundhost/FundServices.h"

#include "platform/data/RowsetXml.h"

#include <QDate>
#include <QSqlError>

#include <pugixml.hpp>

#include <optional>
#include <vector>

namespace fundhost {

namespace {

const QString kAccountList = QStringLiteral("Account_List_User1");
const QString kRecord = QStringLiteral("CombiCC_record");
const QString kList = QStringLiteral("CombiCC_List");
const QString kReceivers = QStringLiteral("Get_HrZtList1");
const QString kTransfer = QStringLiteral("CombiCC_ZC");

constexpr int kAmountScale = 4;
constexpr int kAmountPrecision = 19; // every ten-thousandths value a 64-bit integer holds
constexpr qint64 kMaxDay = 2958465;  // 31 December 9999

// --- parameter texts -------------------------------------------------------------------

class ParamText {
public:
    explicit ParamText(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        const pugi::xml_parse_result r = m_doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                           pugi::parse_default, pugi::encoding_utf8);
        if (!r)
            throw ServiceError(QStringLiteral("参数文本不是有效的XML（第 %1 个字节处：%2）")
                                   .arg(r.offset + 1)
                                   .arg(QString::fromUtf8(r.description())));
        int elements = 0;
        for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element) {
                ++elements;
                m_root = n;
            }
        if (elements != 1)
            throw ServiceError(QStringLiteral("参数文本应当只有一个根元素"));
    }

    // The attribute's text; names match without regard to case, but a name given twice
    // is refused so that no second value can override the first.
    std::optional<QString> text(const char *name) const
    {
        std::optional<QString> found;
        for (pugi::xml_attribute a = m_root.first_attribute(); a; a = a.next_attribute()) {
            if (QString::fromUtf8(a.name()).compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
                continue;
            if (found)
                throw ServiceError(QStringLiteral("参数错误：属性 %1 重复出现").arg(QLatin1String(name)));
            found = QString::fromUtf8(a.value());
        }
        return found;
    }

    QString requiredText(const char *name) const
    {
        const std::optional<QString> v = text(name);
        if (!v)
            throw ServiceError(QStringLiteral("参数错误：缺少属性 %1").arg(QLatin1String(name)));
        return *v;
    }

    qint64 integer(const char *name) const
    {
        const QString v = requiredText(name);
        bool ok = false;
        const qint64 i = v.trimmed().toLongLong(&ok);
        if (!ok)
            throw ServiceError(QStringLiteral("参数错误：属性 %1 的值“%2”不是整数").arg(QLatin1String(name), v));
        return i;
    }

    int accountSetId(const char *name) const
    {
        const qint64 i = integer(name);
        if (i < 0 || i > std::numeric_limits<int>::max())
            throw ServiceError(QStringLiteral("参数错误：属性 %1 的账套编号 %2 无效").arg(QLatin1String(name)).arg(i));
        return int(i);
    }

    QString portfolioCode(const char *name) const
    {
        const QString v = requiredText(name).trimmed();
        if (v.isEmpty())
            throw ServiceError(QStringLiteral("参数错误：属性 %1 未给出组合编码").arg(QLatin1String(name)));
        return v;
    }

    // A day number (whole days since 30 December 1899).
    qint64 dayNumber(const char *name) const
    {
        const qint64 d = integer(name);
        if (d < 1 || d > kMaxDay)
            throw ServiceError(QStringLiteral("参数错误：属性 %1 的日期 %2 无效").arg(QLatin1String(name)).arg(d));
        return d;
    }

    // Date text: yyyy-MM-dd, yyyyMMdd, yyyy/MM/dd, each optionally with a time of day.
    qint64 dateText(const char *name) const
    {
        const QString v = requiredText(name).trimmed();
        static const char *const formats[] = {
            "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
            "yyyy-MM-dd hh:mm", "yyyyMMdd", "yyyyMMdd hh:mm:ss", "yyyy/MM/dd", "yyyy/MM/dd hh:mm:ss",
            "yyyy-M-d", "yyyy/M/d", "yyyy-M-d h:mm:ss", "yyyy/M/d h:mm:ss",
        };
        for (const char *f : formats) {
            const QString fmt = QLatin1String(f);
            if (fmt.contains(QLatin1Char('h'))) {
                const QDateTime dt = QDateTime::fromString(v, fmt);
                if (dt.isValid())
                    return qint64(plat::toDayNumber(dt.date()));
            } else {
                const QDate d = QDate::fromString(v, fmt);
                if (d.isValid())
                    return qint64(plat::toDayNumber(d));
            }
        }
        throw ServiceError(QStringLiteral("参数错误：属性 %1 的日期“%2”无法识别").arg(QLatin1String(name), v));
    }

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
};

QString dateText(qint64 day)
{
    return plat::fromDayNumber(double(day)).date().toString(QStringLiteral("yyyy-MM-dd"));
}

plat::Decimal amount(qint64 units)
{
    return plat::Decimal(units, kAmountScale);
}

// Amounts written for the operator, e.g. "1234567.89".
// Operators read amounts with thousands separators: 160,687,358.13.
QString amountText(qint64 units)
{
    QString text = amount(units).rescaled(2).toString();
    const int point = text.indexOf(u'.');
    const int firstDigit = text.startsWith(u'-') ? 1 : 0;
    for (int i = (point < 0 ? text.size() : point) - 3; i > firstDigit; i -= 3)
        text.insert(i, u',');
    return text;
}

plat::FieldInfo field(const char *name, plat::FieldType type, int maxLength = -1, bool maybeNull = true)
{
    plat::FieldInfo f;
    f.name = QLatin1String(name);
    f.type = type;
    f.maxLength = maxLength;
    f.maybeNull = maybeNull;
    if (type == plat::FieldType::Numeric) {
        f.precision = kAmountPrecision;
        f.scale = kAmountScale;
    }
    return f;
}

QString xmlText(QByteArray utf8)
{
    return QString::fromUtf8(utf8);
}

qint64 insertReturningId(QSqlQuery &q, std::initializer_list<QVariant> values)
{
    Database::exec(q, values);
    if (!q.next())
        throw ServiceError(QStringLiteral("数据库未返回新记录的编号"));
    const qint64 id = q.value(0).toLongLong();
    q.finish();
    return id;
}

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
    return {kAccountList, kRecord, kList, kReceivers, kTransfer};
}

QStringList FundServices::dictionaryNames()
{
    return {QStringLiteral("基金账套"), QStringLiteral("管理账套"), QStringLiteral("用户账套"),
            QStringLiteral("交易市场"), QStringLiteral("投资类型"), QStringLiteral("用户列表")};
}

// --- the gateway's entry points ----------------------------------------------------------

int FundServices::call(const QString &method, const QString &paramText, plat::Variant &result,
                       QString &errorText)
{
    result = plat::Variant();
    errorText.clear();
    try {
        Answer a;
        if (method == kAccountList)
            a = accountListUser(paramText);
        else if (method == kRecord)
            a = generateHoldings(paramText);
        else if (method == kList)
            a = listHoldings(paramText);
        else if (method == kReceivers)
            a = receivingAccountSets(paramText);
        else if (method == kTransfer)
            a = transferHoldings(paramText);
        else
            throw ServiceError(QStringLiteral("未知的业务方法：%1").arg(method));
        result = plat::Variant(a.xml);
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

FundServices::Portfolio FundServices::requirePortfolio(const AccountSet &set, const QString &code, bool lock)
{
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT l_id, vc_code, vc_name FROM portfolios"
                                               " WHERE l_fund = ? AND vc_code = ?")
                                + (lock ? m_db->forUpdate() : QString()));
    Database::exec(q, {set.id, code});
    if (!q.next())
        throw ServiceError(QStringLiteral("账套 %1_%2 中没有投资组合“%3”").arg(set.id).arg(set.name, code));
    Portfolio p{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
    q.finish();
    return p;
}

// --- "Account_List_User1" ----------------------------------------------------------------

FundServices::Answer FundServices::accountListUser(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    if (fundId != 0)
        usableAccountSet(fundId, QStringLiteral("账套"));

    // One statement at a time: a server connection streams a single result set.
    struct Set {
        qint64 id;
        QString name;
        int kind;
    };
    std::vector<Set> sets;
    {
        QSqlQuery q = m_db->prepare(QStringLiteral(
            "SELECT a.l_id, a.vc_name, a.l_kind FROM account_sets a JOIN user_account_sets u ON u.l_fund = a.l_id"
            " WHERE u.l_user = ? AND (? = 0 OR a.l_id = ?) ORDER BY a.l_id"));
        Database::exec(q, {m_userId, fundId, fundId});
        while (q.next())
            sets.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()});
    }
    QSqlQuery combis = m_db->prepare(QStringLiteral(
        "SELECT p.l_fund, p.vc_code, p.vc_name FROM portfolios p JOIN user_account_sets u ON u.l_fund = p.l_fund"
        " WHERE u.l_user = ? AND (? = 0 OR p.l_fund = ?) ORDER BY p.l_fund, p.vc_code"));
    Database::exec(combis, {m_userId, fundId, fundId});

    // Account sets are type 1 (fund) or 2 (management); portfolios type 3 under their set.
    plat::RowsetXmlWriter w({field("VC_CODE", plat::FieldType::Text, 40, false),
                             field("VC_SJCODE", plat::FieldType::Text, 40),
                             field("VC_NAME", plat::FieldType::Text, 100),
                             field("VC_ZTLX", plat::FieldType::Int32, -1, false)});
    bool moreCombis = combis.next();
    for (const Set &set : sets) {
        const QString setCode = QString::number(set.id);
        w.addRow({plat::Variant(setCode), plat::Variant::null(), plat::Variant(set.name), plat::Variant(set.kind)});
        while (moreCombis && combis.value(0).toLongLong() <= set.id) {
            if (combis.value(0).toLongLong() == set.id)
                w.addRow({plat::Variant(combis.value(1).toString()), plat::Variant(setCode),
                          plat::Variant(combis.value(2).toString()), plat::Variant(3)});
            moreCombis = combis.next();
        }
    }
    return {xmlText(w.finish()), {}};
}

// --- "CombiCC_record" --------------------------------------------------------------------

FundServices::Answer FundServices::generateHoldings(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const QString code = p.portfolioCode("CombiID");
    const qint64 day = p.dayNumber("ywrq");
    const AccountSet set = usableAccountSet(fundId, QStringLiteral("账套"));

    WriteTransaction tx(*m_db);
    const Portfolio combi = requirePortfolio(set, code, true);

    QSqlQuery done = m_db->prepare(QStringLiteral(
        "SELECT COUNT(*) FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '1'"));
    Database::exec(done, {combi.id, day});
    if (done.next() && done.value(0).toLongLong() > 0)
        throw ServiceError(QStringLiteral("组合“%1”%2 的持仓已调出，不能重新生成").arg(combi.code, dateText(day)));
    done.finish();

    QSqlQuery del = m_db->prepare(QStringLiteral(
        "DELETE FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '0'"));
    Database::exec(del, {combi.id, day});

    // Per security the latest ledger position at or before the day, when it holds anything.
    QSqlQuery ins = m_db->prepare(QStringLiteral(
        "INSERT INTO holdings (l_combi, l_date, l_security, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change, c_finish)"
        " SELECT p.l_combi, ?, p.l_security, p.en_quantity, p.en_cost, p.en_interest, p.en_int_adjust,"
        " p.en_fv_change, '0' FROM positions p"
        " WHERE p.l_combi = ? AND p.en_quantity <> 0 AND p.l_date = (SELECT MAX(q.l_date) FROM positions q"
        " WHERE q.l_combi = p.l_combi AND q.l_security = p.l_security AND q.l_date <= ?)"
        " ORDER BY p.l_security"));
    Database::exec(ins, {day, combi.id, day});
    const int n = ins.numRowsAffected();
    tx.commit();
    return {{}, QStringLiteral("已生成组合“%1”%2 的 %3 条持仓").arg(combi.code, dateText(day)).arg(n)};
}

// --- "CombiCC_List" ----------------------------------------------------------------------

FundServices::Answer FundServices::listHoldings(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    const QString code = p.portfolioCode("CombiID");
    const qint64 day = p.dateText("YWRQ");
    const AccountSet set = usableAccountSet(fundId, QStringLiteral("账套"));
    const Portfolio combi = requirePortfolio(set, code, false);

    // The index on (portfolio, day, security) gives the rows in generation order unsorted.
    QSqlQuery q = m_db->prepare(QStringLiteral(
        "SELECT h.l_id, s.vc_code, s.vc_name, s.l_sclb, s.l_tzlx, h.en_cost, h.en_quantity, s.vc_sx,"
        " h.en_interest, h.en_int_adjust, h.en_fv_change, s.vc_jsbz, h.c_finish"
        " FROM holdings h JOIN securities s ON s.l_id = h.l_security"
        " WHERE h.l_combi = ? AND h.l_date = ? ORDER BY h.l_security"));
    Database::exec(q, {combi.id, day});

    using plat::FieldType;
    plat::RowsetXmlWriter w({
        field("l_id", FieldType::Int64, -1, false),
        field("l_ztbh", FieldType::Int32, -1, false),
        field("vc_fund_code", FieldType::Text, 20),
        field("vc_zhbm", FieldType::Text, 40),
        field("d_ywrq", FieldType::DateTime),
        field("vc_zqdm", FieldType::Text, 20),
        field("vc_zqjc", FieldType::Text, 60),
        field("l_sclb", FieldType::Int32),
        field("l_tzlx", FieldType::Int32),
        field("en_ybcb", FieldType::Numeric),
        field("EN_QUANTITY", FieldType::Numeric),
        field("vc_sx", FieldType::Text, 20),
        field("en_yblx", FieldType::Numeric),
        field("en_ybzyj", FieldType::Numeric),
        field("en_ybgzzz", FieldType::Numeric),
        field("vc_jsbz", FieldType::Text, 10),
        field("c_finish", FieldType::Text, 1),
    });
    const plat::Variant setId(qint64(set.id)), fundCode(set.code), combiCode(combi.code);
    const plat::Variant date = plat::Variant::dateTime(double(day));
    const plat::Variant unfinished(QStringLiteral("0")), finished(QStringLiteral("1"));
    while (q.next()) {
        const QString flag = q.value(12).toString();
        const plat::Variant row[17] = {
            plat::Variant(q.value(0).toLongLong()),
            setId,
            fundCode,
            combiCode,
            date,
            plat::Variant(q.value(1).toString()),
            plat::Variant(q.value(2).toString()),
            plat::Variant(q.value(3).toInt()),
            plat::Variant(q.value(4).toInt()),
            plat::Variant(amount(q.value(5).toLongLong())),
            plat::Variant(amount(q.value(6).toLongLong())),
            plat::Variant(q.value(7).toString()),
            plat::Variant(amount(q.value(8).toLongLong())),
            plat::Variant(amount(q.value(9).toLongLong())),
            plat::Variant(amount(q.value(10).toLongLong())),
            plat::Variant(q.value(11).toString()),
            flag == u"1" ? finished : flag == u"0" ? unfinished : plat::Variant(flag),
        };
        w.addRow(row, 17);
    }
    return {xmlText(w.finish()), {}};
}

// --- "Get_HrZtList1" ---------------------------------------------------------------------

FundServices::Answer FundServices::receivingAccountSets(const QString &param)
{
    const ParamText p(param);
    const int fundId = p.accountSetId("FundID");
    if (fundId == 0)
        throw ServiceError(QStringLiteral("请指定划出账套"));
    usableAccountSet(fundId, QStringLiteral("划出账套"));

    QSqlQuery q = m_db->prepare(QStringLiteral(
        "SELECT a.l_id, a.vc_name FROM account_sets a JOIN user_account_sets u ON u.l_fund = a.l_id"
        " WHERE u.l_user = ? AND a.l_id <> ? ORDER BY a.l_id"));
    Database::exec(q, {m_userId, fundId});
    plat::RowsetXmlWriter w({field("L_ID", plat::FieldType::Int32, -1, false),
                             field("VC_NAME", plat::FieldType::Text, 100)});
    while (q.next())
        w.addRow({plat::Variant(q.value(0).toInt()), plat::Variant(q.value(1).toString())});
    return {xmlText(w.finish()), {}};
}

// --- "CombiCC_ZC" ------------------------------------------------------------------------

FundServices::Answer FundServices::transferHoldings(const QString &param)
{
    const ParamText p(param);
    const int fromId = p.accountSetId("FundID_ZC");
    const QString code = p.portfolioCode("CombiID");
    const int toId = p.accountSetId("FundID_ZR");
    const qint64 mode = p.integer("a_l_jgtype");
    const qint64 day = p.dayNumber("ywrq");

    if (mode != 1 && mode != 2)
        throw ServiceError(QStringLiteral("价格模式 %1 无效：只能按市值（1）或按成本（2）调出").arg(mode));
    if (fromId == toId)
        throw ServiceError(QStringLiteral("划入账套不能与划出账套相同"));
    const AccountSet from = usableAccountSet(fromId, QStringLiteral("划出账套"));
    const AccountSet to = usableAccountSet(toId, QStringLiteral("划入账套"));
    const bool byMarket = mode == 1;

    WriteTransaction tx(*m_db);
    const Portfolio combi = requirePortfolio(from, code, true);

    struct Line {
        qint64 holding, security;
        QString secCode, secName;
        qint64 quantity, cost, interest, intAdjust, fvChange;
        std::optional<qint64> price;
        qint64 value = 0;
    };
    std::vector<Line> lines;
    {
        QSqlQuery q = m_db->prepare(QStringLiteral(
            "SELECT h.l_id, h.l_security, s.vc_code, s.vc_name, h.en_quantity, h.en_cost, h.en_interest,"
            " h.en_int_adjust, h.en_fv_change, pr.en_close FROM holdings h"
            " JOIN securities s ON s.l_id = h.l_security"
            " LEFT JOIN prices pr ON pr.l_security = h.l_security AND pr.l_date = h.l_date"
            " WHERE h.l_combi = ? AND h.l_date = ? AND h.c_finish = '0' ORDER BY h.l_id")
            + (m_db->dialect() == Dialect::Postgres ? QStringLiteral(" FOR UPDATE OF h") : QString()));
        Database::exec(q, {combi.id, day});
        while (q.next()) {
            Line l{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                   q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toLongLong(),
                   q.value(7).toLongLong(), q.value(8).toLongLong(), std::nullopt};
            if (!q.value(9).isNull())
                l.price = q.value(9).toLongLong();
            lines.push_back(std::move(l));
        }
    }
    if (lines.empty()) {
        QSqlQuery q = m_db->prepare(QStringLiteral(
            "SELECT COUNT(*) FROM holdings WHERE l_combi = ? AND l_date = ? AND c_finish = '1'"));
        Database::exec(q, {combi.id, day});
        if (q.next() && q.value(0).toLongLong() > 0)
            throw ServiceError(QStringLiteral("组合“%1”%2 的持仓已调出，不能重复调出").arg(combi.code, dateText(day)));
        throw ServiceError(QStringLiteral("组合“%1”%2 没有可调出的持仓，请先生成组合持仓").arg(combi.code, dateText(day)));
    }

    if (byMarket) {
        QStringList missing;
        int missingCount = 0;
        for (const Line &l : lines)
            if (!l.price && ++missingCount <= 10)
                missing << QStringLiteral("%1 %2").arg(l.secCode, l.secName);
        if (missingCount > 0) {
            QString names = missing.join(QStringLiteral("、"));
            if (missingCount > missing.size())
                names += QStringLiteral(" 等 %1 只").arg(missingCount);
            throw ServiceError(QStringLiteral("%1 没有以下证券的收盘价，不能按市值调出：%2").arg(dateText(day), names));
        }
    }

    qint64 total = 0;
    for (Line &l : lines) {
        if (byMarket) {
            const plat::Decimal v = (amount(l.quantity) * amount(*l.price)).rescaled(kAmountScale);
            if (v.units() > std::numeric_limits<qint64>::max() || v.units() < std::numeric_limits<qint64>::min())
                throw ServiceError(QStringLiteral("证券 %1 的市值超出范围").arg(l.secCode));
            l.value = qint64(v.units());
        } else {
            l.value = l.cost;
        }
        if (__builtin_add_overflow(total, l.value, &total))
            throw ServiceError(QStringLiteral("调出金额合计超出范围"));
    }

    // The receiving account set's own portfolio of the same code.
    QSqlQuery mk = m_db->prepare(QStringLiteral(
        "INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (?, ?, ?) ON CONFLICT (l_fund, vc_code) DO NOTHING"));
    Database::exec(mk, {to.id, combi.code, combi.name});
    const Portfolio target = requirePortfolio(to, combi.code, true);

    const QString now = m_db->serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QSqlQuery journal = m_db->prepare(QStringLiteral(
        "INSERT INTO transfers (l_user, d_time, l_fund_from, l_fund_to, l_combi_from, l_combi_to, l_date,"
        " l_price_mode, l_lines, en_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING l_id"));
    const qint64 transferId = insertReturningId(journal, {m_userId, now, from.id, to.id, combi.id, target.id, day,
                                                          mode, qint64(lines.size()), total});

    // Booking: every ledger row of the security from the day on grows by the line; when the
    // day has no row yet, one is started from the latest earlier position.
    QSqlQuery latest = m_db->prepare(QStringLiteral(
        "SELECT l_date, en_quantity, en_cost, en_interest, en_int_adjust, en_fv_change FROM positions"
        " WHERE l_combi = ? AND l_security = ? AND l_date <= ? ORDER BY l_date DESC LIMIT 1"));
    QSqlQuery grow = m_db->prepare(QStringLiteral(
        "UPDATE positions SET en_quantity = en_quantity + ?, en_cost = en_cost + ?, en_interest = en_interest + ?,"
        " en_int_adjust = en_int_adjust + ?, en_fv_change = en_fv_change + ?"
        " WHERE l_combi = ? AND l_security = ? AND l_date >= ?"));
    QSqlQuery start = m_db->prepare(QStringLiteral(
        "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
        " en_fv_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery jline = m_db->prepare(QStringLiteral(
        "INSERT INTO transfer_lines (l_transfer, l_holding, l_security, en_quantity, en_value) VALUES (?, ?, ?, ?, ?)"));
    for (const Line &l : lines) {
        // At market value the receiving side carries the position at that value; at cost it
        // takes over the giving side's carrying amounts as they are.
        const qint64 cost = l.value;
        const qint64 intAdjust = byMarket ? 0 : l.intAdjust;
        const qint64 fvChange = byMarket ? 0 : l.fvChange;

        Database::exec(latest, {target.id, l.security, day});
        std::optional<qint64> prevDate;
        qint64 prev[5] = {0, 0, 0, 0, 0};
        if (latest.next()) {
            prevDate = latest.value(0).toLongLong();
            for (int i = 0; i < 5; ++i)
                prev[i] = latest.value(i + 1).toLongLong();
        }
        latest.finish();
        Database::exec(grow, {l.quantity, cost, l.interest, intAdjust, fvChange, target.id, l.security, day});
        if (prevDate != day)
            Database::exec(start, {target.id, l.security, day, prev[0] + l.quantity, prev[1] + cost,
                                   prev[2] + l.interest, prev[3] + intAdjust, prev[4] + fvChange});
        Database::exec(jline, {transferId, l.holding, l.security, l.quantity, l.value});
    }

    QSqlQuery finish = m_db->prepare(QStringLiteral(
        "UPDATE holdings SET c_finish = '1', l_transfer = ? WHERE l_combi = ? AND l_date = ? AND c_finish = '0'"));
    Database::exec(finish, {transferId, combi.id, day});
    if (finish.numRowsAffected() != int(lines.size()))
        throw ServiceError(QStringLiteral("组合持仓在调出过程中被其他操作修改，请重新操作"));

    tx.commit();
    return {{}, QStringLiteral("已调出 %1 条持仓到 %2（%3，金额合计 %4）")
                    .arg(lines.size())
                    .arg(to.name, byMarket ? QStringLiteral("按市值") : QStringLiteral("按成本"), amountText(total))};
}

} // namespace fundhost
