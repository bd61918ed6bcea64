/*
 * Checks what the files brought against the books and sorts it into new, changed and unchanged,
 * reading the database but not writing to it. The constructor loads the account sets, the
 * portfolios and those securities the files name; the check methods then add the files' new
 * entries to the same lists, so later steps resolve against books and files together. That fixes
 * the order: account sets before portfolios, securities before prices, and these master data
 * before resolvePositions. Entries that have no id yet carry negative ones. Faults go to
 * m_problems, and the lists of new and changed entries keep what is to be written.
 */
#include "fundhost/import/ImportBooks.h"

#include "fundhost/OperatorText.h"
#include "fundhost/import/CellValues.h"

#include <QSqlQuery>

#include <algorithm>
#include <climits>

namespace fundhost::importing {

namespace {

// The report keeps this many change texts; further ones are just counted, so a file that changes a
// million prices does not fill memory with sentences.
constexpr int kChangeExamples = 100;

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A code of digits without its leading zeros: "000001" and "1" are the same number.
QString withoutLeadingZeros(QStringView code)
{
    qsizetype i = 0;
    // The last character always stays, so "000" becomes "0" and not an empty text.
    while (i + 1 < code.size() && code[i] == u'0')
        ++i;
    return code.mid(i).toString();
}

QString twinReason(const QString &title, QStringView code, const QString &other)
{
    return QStringLiteral("%1“%2”与“%3”只差前导零：代码须按文本保存，不能当作数字"
                          "（在表格程序中把该列设为文本格式后重新填写）")
        .arg(title, code.toString(), other);
}

} // namespace

ImportBooks::ImportBooks(const Database &db, qint64 userId, ImportData &data, ImportReport &report,
                         const CodeList &markets, const Progress &progress)
    : m_db(db), m_userId(userId), m_data(data), m_report(report), m_problems(report), m_markets(markets),
      m_progress(progress)
{
    // The files must have been read into m_data before construction: loadSecurities picks the
    // books' securities by the codes in its pool and would keep none of them otherwise.
    loadSets();
    loadSecurities();
}

bool ImportBooks::notingChanges()
{
    // Asking has an effect: when the examples are full, the change is counted here. So ask once
    // per change, and call noteChange only after a true; its own second question then gives the
    // same answer and counts nothing.
    if (m_report.changes.size() < kChangeExamples)
        return true;
    ++m_report.moreChanges;
    return false;
}

void ImportBooks::noteChange(const QString &text)
{
    if (notingChanges())
        m_report.changes << text;
}

const ImportBooks::Set *ImportBooks::setById(qint64 id) const
{
    // The maps hold positions, not pointers, because checkAccountSets appends to m_sets. For the
    // same reason the returned pointer should not be kept across such an append.
    const auto it = m_setById.constFind(id);
    return it == m_setById.constEnd() ? nullptr : &m_sets[std::size_t(*it)];
}

const ImportBooks::Portfolio *ImportBooks::portfolioById(qint64 id) const
{
    const auto it = m_portfolioById.constFind(id);
    return it == m_portfolioById.constEnd() ? nullptr : &m_portfolios[std::size_t(*it)];
}

QString ImportBooks::setText(qint64 setId) const
{
    const Set *s = setById(setId);
    if (!s)
        return QStringLiteral("账套 %1").arg(setId);
    // A set of the books is shown by its id, a new one by its code. The sign of the id is not
    // enough to tell them apart: a new set whose row gives an id has a positive one, and
    // explicitId marks it.
    return setId > 0 && !s->explicitId ? QStringLiteral("账套 %1_%2").arg(s->id).arg(s->name)
                                       : QStringLiteral("新账套 %1_%2").arg(s->code, s->name);
}

QString ImportBooks::securityText(qint64 id) const
{
    if (id < 0)
        return m_newSecurityText.value(id);
    // Each text is queried once and then kept. When the row is missing, the id itself serves as
    // the text and is kept likewise.
    auto it = m_securityTexts.find(id);
    if (it == m_securityTexts.end()) {
        QSqlQuery q = m_db.prepare(QStringLiteral("SELECT vc_code, vc_name FROM securities WHERE l_id = ?"));
        Database::exec(q, {id});
        it = m_securityTexts.insert(id, q.next() ? q.value(0).toString() + u' ' + q.value(1).toString() : QString::number(id));
    }
    return *it;
}

// --- the books as they are -------------------------------------------------------------

void ImportBooks::loadSets()
{
    // Sets the user has no right to are loaded as well, marked as not usable. That lets resolveSet
    // tell a forbidden set from an unknown one, and keeps a file from adding a set under a code
    // already taken.
    QSqlQuery q = m_db.prepare(QStringLiteral(
        "SELECT a.l_id, a.vc_code, a.vc_name, a.l_kind, (SELECT COUNT(*) FROM user_account_sets u"
        " WHERE u.l_user = ? AND u.l_fund = a.l_id) FROM account_sets a ORDER BY a.l_id"));
    Database::exec(q, {m_userId});
    while (q.next()) {
        m_setByCode.insert(q.value(1).toString(), qsizetype(m_sets.size()));
        m_setById.insert(q.value(0).toLongLong(), qsizetype(m_sets.size()));
        m_sets.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                          q.value(4).toInt() > 0, 0});
    }
    QSqlQuery p = m_db.prepare(QStringLiteral("SELECT l_id, l_fund, vc_code, vc_name FROM portfolios ORDER BY l_id"));
    Database::exec(p);
    while (p.next()) {
        const Portfolio c{p.value(0).toLongLong(), p.value(1).toLongLong(), p.value(2).toString(), p.value(3).toString()};
        // The key is the set together with the code, since different sets may use the same
        // portfolio code.
        m_portfolioByKey.insert({c.set, c.code}, qsizetype(m_portfolios.size()));
        m_portfolioById.insert(c.id, qsizetype(m_portfolios.size()));
        m_portfolios.push_back(c);
    }
}

void ImportBooks::loadSecurities()
{
    // The file's codes of digits, by their number, to find codes that lost leading zeros.
    CodePool numbers;
    std::vector<quint32> firstOfNumber;
    for (quint32 c = 0; c < m_data.codes.size(); ++c) {
        const QString code = m_data.codes.at(c);
        if (!allDigits(code))
            continue;
        const quint32 n = numbers.intern(withoutLeadingZeros(code));
        // intern counts up without gaps, so a number equal to the list's size was given just now
        // and c is the first code with that value. If the files hold "000001" and then "1", both
        // strip to "1": the second meets the first, and each is entered as the other's twin, so
        // rows with either code are refused.
        if (n == firstOfNumber.size()) {
            firstOfNumber.push_back(c);
        } else if (m_data.codes.at(firstOfNumber[n]) != code) {
            m_codeTwins.insert(c, m_data.codes.at(firstOfNumber[n]));
            m_codeTwins.insert(firstOfNumber[n], code);
        }
    }

    std::vector<bool> listed(m_data.codes.size(), false);
    for (const SecurityRow &r : m_data.securities)
        listed[r.code] = true;
    std::vector<bool> inBooks(m_data.codes.size(), false);
    QHash<quint32, QString> bookTwins;
    // The details only when the file lists securities: reading a million names costs.
    QSqlQuery q = m_db.prepare(m_data.securities.empty()
                                   ? QStringLiteral("SELECT l_id, vc_code, l_sclb FROM securities")
                                   : QStringLiteral("SELECT l_id, vc_code, l_sclb, vc_name, l_tzlx, vc_jsbz, vc_sx FROM securities"));
    Database::exec(q);
    qint64 seen = 0;
    while (q.next()) {
        if (++seen % kProgressStep == 0)
            m_progress(QStringLiteral("正在读取账簿中的证券"), 0, 0);
        const QString code = q.value(1).toString();
        // Securities that no file names are passed over, so m_securities grows with the files and
        // not with the books.
        if (const std::optional<quint32> c = m_data.codes.find(code)) {
            const qint64 id = q.value(0).toLongLong();
            m_securities.push_back({*c, q.value(2).toInt(), id});
            inBooks[*c] = true;
            // With no securities in the files no code is listed, so the columns that the short
            // query lacks are not read here.
            if (listed[*c])
                m_details.insert(id, {q.value(3).toString(), q.value(5).toString(), q.value(6).toString(), q.value(4).toInt()});
        }
        if (numbers.size() > 0 && allDigits(code))
            if (const std::optional<quint32> n = numbers.find(withoutLeadingZeros(code)))
                if (m_data.codes.at(firstOfNumber[*n]) != code)
                    bookTwins.insert(firstOfNumber[*n], code);
    }
    // A code the books hold as it stands is no twin, whatever else they hold.
    for (auto it = bookTwins.cbegin(); it != bookTwins.cend(); ++it)
        if (!inBooks[it.key()])
            m_codeTwins.insert(it.key(), it.value());
    // resolveSecurity and checkSecurities look up by binary search, which needs this order.
    std::sort(m_securities.begin(), m_securities.end());
}

QString ImportBooks::codeTwinProblem(quint32 code) const
{
    const auto it = m_codeTwins.constFind(code);
    return it == m_codeTwins.constEnd() ? QString()
                                        : twinReason(QStringLiteral("证券代码"), m_data.codes.at(code), *it);
}

QString ImportBooks::resolveSecurity(quint32 code, qint32 market, qint64 &id) const
{
    if (const QString twin = codeTwinProblem(code); !twin.isEmpty())
        return twin;
    // INT_MIN sorts before any real market, so this finds the first entry of the code, and the
    // loop below runs to the end of its markets.
    const auto lo = std::lower_bound(m_securities.begin(), m_securities.end(), SecurityEntry{code, INT_MIN, 0});
    auto hi = lo;
    while (hi != m_securities.end() && hi->code == code)
        ++hi;
    const QString codeText = m_data.codes.at(code);
    if (market != 0) {
        for (auto it = lo; it != hi; ++it)
            if (it->market == market) {
                id = it->id;
                return {};
            }
        return QStringLiteral("未知的证券“%1”（%2）：账簿和文件的证券中都没有").arg(codeText, marketName(market));
    }
    if (lo == hi)
        return QStringLiteral("未知的证券“%1”：账簿和文件的证券中都没有").arg(codeText);
    // A market of 0 means that the row gave none. One entry of the code then settles it; with
    // several the row is refused and the reason lists the markets, as a guess could book the wrong
    // security.
    if (hi - lo > 1) {
        QStringList markets;
        for (auto it = lo; it != hi; ++it)
            markets << marketName(it->market);
        return QStringLiteral("证券代码“%1”在多个市场都有（%2），请填写市场类别").arg(codeText, markets.join(QStringLiteral("、")));
    }
    id = lo->id;
    return {};
}

QString ImportBooks::resolveSet(const SetRef &ref, qint64 &id) const
{
    qsizetype byCode = -1, byId = -1;
    if (!ref.code.isEmpty()) {
        byCode = m_setByCode.value(ref.code, -1);
        if (byCode < 0)
            return QStringLiteral("未知的账套：基金代码“%1”（账簿和文件的账套中都没有）").arg(ref.code);
    }
    if (ref.id != 0) {
        byId = m_setById.value(ref.id, -1);
        if (byId < 0)
            return QStringLiteral("未知的账套：账套编号 %1").arg(ref.id);
    }
    // A row may name the set by its code, its id or both; with both, they must lead to the same
    // entry.
    if (byCode >= 0 && byId >= 0 && byCode != byId)
        return QStringLiteral("基金代码“%1”与账套编号 %2 不是同一个账套").arg(ref.code).arg(ref.id);
    // The ref must carry a code or an id other than 0, so that at least one of the two positions
    // is set here.
    const Set &s = m_sets[std::size_t(byCode >= 0 ? byCode : byId)];
    if (!s.usable)
        return QStringLiteral("无权使用账套 %1_%2").arg(s.id).arg(s.name);
    id = s.id;
    return {};
}

// --- account sets and portfolios -------------------------------------------------------

void ImportBooks::checkAccountSets()
{
    ImportCounts &counts = m_report.counts[std::size_t(ImportKind::AccountSets)];
    QHash<QString, const AccountSetRow *> first;
    QHash<QString, QString> byNumber; // codes of digits without leading zeros
    for (const Set &s : m_sets)
        if (allDigits(s.code))
            byNumber.insert(withoutLeadingZeros(s.code), s.code);
    // Entries from this position on come from the files; a match before it is a set the books
    // hold.
    const std::size_t booksSets = m_sets.size();
    for (const AccountSetRow &r : m_data.accountSets) {
        const QString codeColumn = columnText(m_data, r, Field::FundCode);
        if (const AccountSetRow *f = first.value(r.code)) {
            // A row that repeats an earlier one exactly is skipped without being counted; one that
            // contradicts it is a problem, since neither can be preferred.
            if (f->name != r.name || f->type != r.type || f->id != r.id)
                m_problems.add(m_data, r, codeColumn,
                               QStringLiteral("基金代码“%1”在第 %2 行已有，名称、类型或编号不同").arg(r.code).arg(f->row));
            continue;
        }
        // Entered before the checks below, so a repeated row is compared with the first one even
        // when that was refused, and does not report the same refusal again.
        first.insert(r.code, &r);
        const qsizetype at = m_setByCode.value(r.code, -1);
        if (at >= 0 && std::size_t(at) < booksSets) {
            const Set &s = m_sets[std::size_t(at)];
            if (!s.usable) {
                m_problems.add(m_data, r, codeColumn, QStringLiteral("无权使用账套 %1_%2").arg(s.id).arg(s.name));
            } else if (r.id != 0 && r.id != s.id) {
                m_problems.add(m_data, r, columnText(m_data, r, Field::FundId),
                               QStringLiteral("基金代码“%1”是账套 %2，与账套编号 %3 不符").arg(r.code).arg(s.id).arg(r.id));
            } else if (s.name != r.name || s.type != r.type) {
                ++counts.changed;
                // The new name and type go to changedSets alone. m_sets keeps the old ones, so
                // later messages still name the set as the books do.
                changedSets.push_back({s.id, s.code, r.name, r.type, true, 0});
                noteChange(QStringLiteral("账套 %1_%2：名称 %3 → %4，类型 %5 → %6")
                               .arg(s.id).arg(s.name, s.name, r.name).arg(s.type).arg(r.type));
            } else {
                ++counts.unchanged;
            }
            continue;
        }
        // With "0007" in the books, a new "7" is refused. Accepted new codes join byNumber further
        // down, so the same holds between two rows of the files.
        if (const QString twin = byNumber.value(withoutLeadingZeros(r.code)); allDigits(r.code) && !twin.isEmpty()) {
            m_problems.add(m_data, r, codeColumn, twinReason(QStringLiteral("基金代码"), r.code, twin));
            continue;
        }
        // m_setById also holds the sets added by earlier rows, so two new codes cannot claim the
        // same id.
        if (r.id != 0 && m_setById.contains(r.id)) {
            m_problems.add(m_data, r, columnText(m_data, r, Field::FundId),
                           QStringLiteral("账套编号 %1 已被基金代码“%2”使用").arg(r.id).arg(m_sets[std::size_t(m_setById.value(r.id))].code));
            continue;
        }
        ++counts.added;
        // A given id is kept; otherwise the place in newSets gives a negative one. If the first
        // new set brings id 900 and the second brings none, the second gets -2.
        const Set s{r.id != 0 ? r.id : -qint64(newSets.size() + 1), r.code, r.name, r.type, true, r.id};
        if (allDigits(r.code))
            byNumber.insert(withoutLeadingZeros(r.code), r.code);
        // The size before the append is the position the new set will have, so both maps must be
        // filled before push_back.
        m_setByCode.insert(s.code, qsizetype(m_sets.size()));
        m_setById.insert(s.id, qsizetype(m_sets.size()));
        m_sets.push_back(s);
        newSets.push_back(s);
    }
}

void ImportBooks::checkPortfolios()
{
    ImportCounts &counts = m_report.counts[std::size_t(ImportKind::Portfolios)];
    QHash<QPair<qint64, QString>, const PortfolioRow *> first;
    QHash<QPair<qint64, QString>, QString> byNumber;
    for (const Portfolio &p : m_portfolios)
        if (allDigits(p.code))
            byNumber.insert({p.set, withoutLeadingZeros(p.code)}, p.code);
    const std::size_t booksPortfolios = m_portfolios.size();
    for (const PortfolioRow &r : m_data.portfolios) {
        qint64 set = 0;
        if (const QString why = resolveSet(r.set, set); !why.isEmpty()) {
            // The problem points to the column the row used: the id's when there is no code, else
            // the code's.
            m_problems.add(m_data, r, columnText(m_data, r, r.set.code.isEmpty() ? Field::FundId : Field::FundCode), why);
            continue;
        }
        const QString codeColumn = columnText(m_data, r, Field::CombiCode);
        // The key uses the resolved id, so a row that names the set by code and one that names it
        // by id are recognised as the same portfolio.
        const QPair<qint64, QString> key{set, r.code};
        if (const PortfolioRow *f = first.value(key)) {
            if (f->name != r.name)
                m_problems.add(m_data, r, codeColumn,
                               QStringLiteral("组合“%1”在第 %2 行已有，名称不同（%3）").arg(r.code).arg(f->row).arg(f->name));
            continue;
        }
        first.insert(key, &r);
        const qsizetype at = m_portfolioByKey.value(key, -1);
        if (at >= 0 && std::size_t(at) < booksPortfolios) {
            Portfolio &p = m_portfolios[std::size_t(at)];
            if (p.name != r.name) {
                ++counts.changed;
                noteChange(QStringLiteral("投资组合 %1（%2）：名称 %3 → %4").arg(p.code, setText(set), p.name, r.name));
                changedPortfolios.push_back({p.id, set, p.code, r.name});
            } else {
                ++counts.unchanged;
            }
            continue;
        }
        if (const QString twin = byNumber.value({set, withoutLeadingZeros(r.code)}); allDigits(r.code) && !twin.isEmpty()) {
            m_problems.add(m_data, r, codeColumn, twinReason(QStringLiteral("组合编码"), r.code, twin));
            continue;
        }
        ++counts.added;
        // The negative id stands for the portfolio until it has a real one; a position that refers
        // to it receives the same number in resolvePositions.
        const Portfolio p{-qint64(newPortfolios.size() + 1), set, r.code, r.name};
        if (allDigits(r.code))
            byNumber.insert({set, withoutLeadingZeros(r.code)}, r.code);
        m_portfolioByKey.insert(key, qsizetype(m_portfolios.size()));
        m_portfolioById.insert(p.id, qsizetype(m_portfolios.size()));
        m_portfolios.push_back(p);
        newPortfolios.push_back(p);
    }
}

// --- securities and their prices -------------------------------------------------------

void ImportBooks::checkSecurities()
{
    ImportCounts &counts = m_report.counts[std::size_t(ImportKind::Securities)];
    QHash<QPair<quint32, int>, const SecurityRow *> first;
    // New entries are appended behind this point and are not in order until the final sort, so the
    // searches below stop here.
    const std::size_t booksEntries = m_securities.size();
    for (const SecurityRow &r : m_data.securities) {
        const QString codeColumn = columnText(m_data, r, Field::SecCode);
        const QString code = m_data.codes.at(r.code);
        if (const QString twin = codeTwinProblem(r.code); !twin.isEmpty()) {
            m_problems.add(m_data, r, codeColumn, twin);
            continue;
        }
        const QPair<quint32, int> key{r.code, r.market};
        if (const SecurityRow *f = first.value(key)) {
            if (f->name != r.name || f->type != r.type || f->currency != r.currency || f->attribute != r.attribute)
                m_problems.add(m_data, r, codeColumn,
                               QStringLiteral("证券“%1”（%2）在第 %3 行已有，名称、投资类型、币种或属性不同（第 %3 行为“%4”）")
                                   .arg(code, marketName(r.market))
                                   .arg(f->row)
                                   .arg(f->name));
            continue;
        }
        first.insert(key, &r);
        const auto found = std::lower_bound(m_securities.begin(), m_securities.begin() + qsizetype(booksEntries),
                                            SecurityEntry{r.code, r.market, 0});
        // The search gives the next entry when none matches, so code and market are compared
        // again.
        if (found != m_securities.begin() + qsizetype(booksEntries) && found->code == r.code && found->market == r.market) {
            const Details d = m_details.value(found->id);
            // A currency or attribute the file does not give keeps the books' value and so is no
            // change. A new security has nothing to keep and gets CNY and an empty attribute.
            Security s{found->id, r.code, r.market, r.type, r.name, r.currency.value_or(d.currency), r.attribute.value_or(d.attribute)};
            QStringList what;
            if (d.name != s.name)
                what << QStringLiteral("名称 %1 → %2").arg(d.name, s.name);
            if (d.type != s.type)
                what << QStringLiteral("投资类型 %1 → %2").arg(d.type).arg(s.type);
            if (d.currency != s.currency)
                what << QStringLiteral("结算币种 %1 → %2").arg(d.currency, s.currency);
            if (d.attribute != s.attribute)
                what << QStringLiteral("属性 %1 → %2").arg(d.attribute, s.attribute);
            if (what.isEmpty()) {
                ++counts.unchanged;
            } else {
                ++counts.changed;
                noteChange(QStringLiteral("证券 %1（%2）：%3").arg(code, marketName(r.market), what.join(QStringLiteral("，"))));
                changedSecurities.push_back(s);
            }
            continue;
        }
        ++counts.added;
        const Security s{-qint64(newSecurities.size() + 1), r.code, r.market, r.type, r.name,
                         r.currency.value_or(QStringLiteral("CNY")), r.attribute.value_or(QString())};
        m_newSecurityText.insert(s.id, code + u' ' + s.name);
        m_securities.push_back({r.code, r.market, s.id});
        newSecurities.push_back(s);
    }
    // Puts the appended securities in their places, so that prices and positions can refer to
    // securities that come with the same import.
    std::sort(m_securities.begin(), m_securities.end());
}

void ImportBooks::checkPrices()
{
    ImportCounts &counts = m_report.counts[std::size_t(ImportKind::Prices)];
    std::vector<quint32> order;
    order.reserve(m_data.prices.size());
    for (quint32 i = 0; i < m_data.prices.size(); ++i) {
        PriceRow &r = m_data.prices[i];
        if (const QString why = resolveSecurity(r.code, r.market, r.security); !why.isEmpty()) {
            m_problems.add(m_data, r, columnText(m_data, r, Field::SecCode), why);
            continue;
        }
        // Rows are sorted through their indexes and stay where they are; refused rows are left out
        // and take no part in the comparisons below.
        order.push_back(i);
    }
    auto &rows = m_data.prices;
    // Sorting by day lets the books' prices be loaded once per day, and brings repeated prices of
    // a security next to each other. The sort is stable, so among those the earlier row comes
    // first and is the one the message cites.
    std::stable_sort(order.begin(), order.end(), [&rows](quint32 a, quint32 b) {
        return rows[a].day != rows[b].day ? rows[a].day < rows[b].day : rows[a].security < rows[b].security;
    });
    QSqlQuery q = m_db.prepare(QStringLiteral("SELECT l_security, en_close FROM prices WHERE l_date = ?"));
    QHash<qint64, qint64> books;
    qint32 loadedDay = -1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const PriceRow &r = rows[order[k]];
        if (k > 0) {
            const PriceRow &prev = rows[order[k - 1]];
            if (prev.day == r.day && prev.security == r.security) {
                // The same price given twice is skipped silently; a different one is a problem.
                // Either way the row is not counted or written a second time.
                if (prev.price != r.price)
                    m_problems.add(m_data, r, columnText(m_data, r, Field::Price),
                                   QStringLiteral("证券“%1”%2 的收盘价在第 %3 行已是 %4")
                                       .arg(m_data.codes.at(r.code), dayText(r.day))
                                       .arg(prev.row)
                                       .arg(exactAmountText(prev.price)));
                continue;
            }
        }
        // A negative id is a security new with this import, for which the books can hold no price.
        if (r.security < 0) {
            ++counts.added;
            pricesToWrite.push_back(order[k]);
            continue;
        }
        // The whole day is read at once: a file with thousands of securities on one day costs one
        // query instead of thousands.
        if (r.day != loadedDay) {
            books.clear();
            Database::exec(q, {r.day});
            while (q.next())
                books.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
            q.finish();
            loadedDay = r.day;
        }
        const auto it = books.constFind(r.security);
        if (it == books.constEnd()) {
            ++counts.added;
        } else if (*it != r.price) {
            ++counts.changed;
            // Asked here first to spare building the text when the examples are already full.
            if (notingChanges())
                noteChange(QStringLiteral("收盘价 %1 %2：%3 → %4")
                           .arg(m_data.codes.at(r.code), dayText(r.day), exactAmountText(*it), exactAmountText(r.price)));
        } else {
            ++counts.unchanged;
            continue;
        }
        // What is kept is the index into m_data.prices, so that list must not be reordered before
        // the prices are written.
        pricesToWrite.push_back(order[k]);
    }
}

void ImportBooks::resolvePositions()
{
    // The portfolios first: a file names a few of them.
    std::vector<std::pair<QString, Field>> refused(m_data.positionPortfolios.size());
    // Runs parallel to positionPortfolios, so a position finds its portfolio's id through
    // r.portfolio. A 0 stays where the portfolio was refused; a negative id is a portfolio new
    // with this import.
    positionCombis.assign(m_data.positionPortfolios.size(), 0);
    for (std::size_t i = 0; i < m_data.positionPortfolios.size(); ++i) {
        const PortfolioRef &ref = m_data.positionPortfolios[i];
        qint64 set = 0;
        if (QString why = resolveSet(ref.set, set); !why.isEmpty()) {
            refused[i] = {why, ref.set.code.isEmpty() ? Field::FundId : Field::FundCode};
            continue;
        }
        const qsizetype at = m_portfolioByKey.value({set, ref.code}, -1);
        if (at < 0)
            refused[i] = {QStringLiteral("未知的投资组合“%1”（%2）：账簿和文件的投资组合中都没有").arg(ref.code, setText(set)),
                          Field::CombiCode};
        else
            positionCombis[i] = m_portfolios[std::size_t(at)].id;
    }
    qint64 n = 0;
    for (PositionRow &r : m_data.positions) {
        if (++n % kProgressStep == 0)
            m_progress(QStringLiteral("正在核对持仓的组合和证券"), n, qint64(m_data.positions.size()));
        // The reason was found once per portfolio but is reported for each position that uses it,
        // with that row's own place. The security is then not checked, so a row yields one problem
        // at most.
        if (const auto &[why, field] = refused[r.portfolio]; !why.isEmpty()) {
            m_problems.add(m_data, r, columnText(m_data, r, field), why);
            r.security = 0;
            continue;
        }
        if (const QString why = resolveSecurity(r.code, r.market, r.security); !why.isEmpty()) {
            m_problems.add(m_data, r, columnText(m_data, r, Field::SecCode), why);
            // Unlike refused prices, a refused position stays in the list, and the 0 marks it: ids
            // of new securities are negative, so 0 cannot be mistaken for one.
            r.security = 0;
        }
    }
}

} // namespace fundhost::importing
