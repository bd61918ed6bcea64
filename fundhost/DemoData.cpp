/*
 * Fills an empty database with a repeatable set of books. The catalogue of securities comes from
 * one seeded generator, while prices and positions are computed by hashing codes and day numbers,
 * so they depend on no earlier result. Portfolios refer to securities by index into the catalogue
 * until the inserts return database ids; that is why securities are written before prices and
 * positions. The date list drives the price and position loops, and its ascending order decides
 * which day counts as the first.
 */
#include "fundhost/DemoData.h"

#include "platform/data/Variant.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace fundhost {

namespace {

// FNV-1a over the text, then a splitmix finish: stable across platforms and runs.
quint64 mix(quint64 z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

quint64 hashOf(const QString &text, quint64 salt = 0)
{
    quint64 h = 0xcbf29ce484222325ull ^ mix(salt);
    for (QChar c : text) {
        h ^= c.unicode();
        h *= 0x100000001b3ull;
    }
    return mix(h);
}

// The second text is salted and mixed once more, so swapping the two texts changes the result.
// Leaving out the day gives a value that is the same on all dates.
quint64 hashOf(const QString &a, const QString &b, qint64 day = 0)
{
    return mix(hashOf(a) ^ mix(hashOf(b, 17)) ^ mix(quint64(day) * 0x2545f4914f6cdd1dull));
}

// Uniform in [0, 1).
double unit(quint64 h)
{
    // A double holds 53 significant bits, so the low 11 are dropped and the rest is divided by
    // 2^53. The largest result is 1 - 2^-53.
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

// Deterministic stream for the catalogue (fixed seed).
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next() { return mix(m_state++); }
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state;
};

constexpr qint64 kUnit = 10000; // ten-thousandths

// Both factors are scaled by 10000, so the product carries the scale twice and one is divided out:
// 15000 (1.5) times 25000 (2.5) gives 37500 (3.75). The product of two 64-bit factors fits 128
// bits. Halves round away from zero: 1 times 5000 gives 1, -1 times 5000 gives -1.
qint64 mulUnits(qint64 a, qint64 b)
{
    const plat::Int128 p = plat::Int128(a) * b;
    const plat::Int128 half = kUnit / 2;
    return qint64(p >= 0 ? (p + half) / kUnit : (p - half) / kUnit);
}

// The order is relied on: the numeric value indexes the sx texts when securities are inserted, and
// made-up securities cast n % 3 to a Kind.
enum class Kind { Stock, Bond, Fund };

struct Security {
    QString code, name;
    int market = 1, type = 1;
    QString currency = QStringLiteral("CNY");
    Kind kind = Kind::Stock;
    bool priced = true;
    bool everyDay = true; // prices on every data date, else only on the main days
    qint64 id = 0;
};

struct Combi {
    QString code, name;
    int fund;
    QList<int> securities; // indexes into the catalogue
    bool sparse = false;   // positions on the first data date only
    qint64 id = 0;
};

// Must keep at least 20 entries: some bond and fund names index it with % 20 rather than with its
// size.
const QStringList &syllables()
{
    static const QStringList s = {
        QStringLiteral("华"), QStringLiteral("信"), QStringLiteral("中"), QStringLiteral("海"), QStringLiteral("恒"),
        QStringLiteral("远"), QStringLiteral("东"), QStringLiteral("泰"), QStringLiteral("安"), QStringLiteral("兴"),
        QStringLiteral("瑞"), QStringLiteral("宏"), QStringLiteral("新"), QStringLiteral("金"), QStringLiteral("联"),
        QStringLiteral("川"), QStringLiteral("光"), QStringLiteral("明"), QStringLiteral("德"), QStringLiteral("嘉"),
    };
    return s;
}

QString stockName(Rng &r)
{
    static const QStringList tails = {QStringLiteral("科技"), QStringLiteral("股份"), QStringLiteral("电子"),
                                      QStringLiteral("医药"), QStringLiteral("能源"), QStringLiteral("银行"),
                                      QStringLiteral("制造"), QStringLiteral("材料")};
    const QStringList &s = syllables();
    return s[r.below(int(s.size()))] + s[r.below(int(s.size()))] + tails[r.below(int(tails.size()))];
}

// Depends on kind and code alone, so the base stays the same on all dates. With u = 0.5 a stock
// gets 4150 * 100 = 415000 (41.50) and a bond 1000000 (100.00).
qint64 basePrice(const Security &s)
{
    const double u = unit(hashOf(s.code, 1));
    switch (s.kind) {
    case Kind::Stock: return qint64(300 + u * 7700) * 100; // 3.00 .. 80.00
    case Kind::Bond: return qint64((95.0 + u * 10.0) * kUnit);
    case Kind::Fund: return qint64((0.8 + u * 2.2) * kUnit);
    }
    return kUnit;
}

// The closing price of a day depends on the security and that day only.
qint64 closingPrice(const Security &s, qint64 day)
{
    const double noise = unit(hashOf(s.code, QStringLiteral("close"), day)) * 2.0 - 1.0;
    const double spread = s.kind == Kind::Stock ? 0.05 : 0.01;
    const qint64 p = qint64(double(basePrice(s)) * (1.0 + spread * noise));
    // Stocks are cut down to whole hundredths: base 415000 with noise 0.5 gives about 425375,
    // stored as 425300 (42.53). The lower bounds keep a price above zero.
    return s.kind == Kind::Stock ? qMax<qint64>(100, p / 100 * 100) : qMax<qint64>(1, p);
}

struct Position {
    qint64 quantity, cost, interest, intAdjust, fvChange;
};

// Computes a day's position without looking at another day's: h fixes what stays constant for this
// portfolio and security, t adds what varies by day.
Position positionOn(const Combi &c, const Security &s, bool lastOfMix, qint64 day, int firstDay)
{
    const quint64 h = hashOf(c.code, s.code);
    const qint64 lot = s.kind == Kind::Fund ? 1 : 100;
    qint64 base = 0;
    switch (s.kind) {
    case Kind::Stock: base = (10 + qint64(h % 2000)) * 100; break;
    case Kind::Bond: base = (10 + qint64(h % 500)) * 100; break;
    case Kind::Fund: base = 10000 + qint64(h % 990000); break;
    }
    qint64 qty = base;
    // Trades on some days; the last security of each mix is sold out on even days.
    const quint64 t = hashOf(c.code, s.code, day);
    // About one day in four moves the quantity by -10 to +10 percent of the base, cut to whole
    // lots: with base 12300 and 7 percent, 861 becomes 800 and the quantity 13100. The change
    // applies to the base, not to the day before, so changes do not add up over time.
    if (!c.sparse && t % 4 == 0)
        qty = qMax<qint64>(lot, base + (qint64(t >> 8) % 21 - 10) * base / 100 / lot * lot);
    if (lastOfMix && day % 2 == 0 && day != firstDay)
        qty = 0;

    const qint64 qUnits = qty * kUnit;
    const qint64 costPrice = qint64(double(basePrice(s)) * (0.9 + 0.2 * unit(h >> 3)));
    Position p{qUnits, mulUnits(qUnits, costPrice), 0, 0, 0};
    if (s.kind == Kind::Bond) {
        const double coupon = 0.02 + 0.03 * unit(h >> 5);
        // The next day has one more accrued day, and after 364 the count starts again at 0. The
        // hash shifts the starting point from holding to holding.
        const qint64 daysAccrued = (day + qint64(h % 365)) % 365;
        // Interest on a face value of 100 per unit: 1000 units at 3 percent for 73 days give 1000
        // * 100 * 0.03 * 73 / 365 = 600, stored as 6000000.
        p.interest = qint64(double(qty) * 100.0 * coupon * double(daysAccrued) / 365.0 * kUnit);
        // A tenth of the gap between face value and cost: 1000 units bought at 96 give 400, and a
        // cost price above 100 gives a negative amount.
        p.intAdjust = mulUnits(qUnits, 100 * kUnit - costPrice) / 10;
    }
    // Types 3 and 4 keep a change of zero. The securities without a closing price have type 4, so
    // their positions do not use a price that is absent from the table.
    if (s.type == 1 || s.type == 2)
        p.fvChange = mulUnits(qUnits, closingPrice(s, day)) - p.cost;
    if (qty == 0)
        p = Position{0, 0, 0, 0, 0};
    return p;
}

} // namespace

QList<QDate> demoDates(const DemoOptions &o)
{
    QSet<QDate> days;
    int business = 0;
    // Counts weekdays backwards, without regard to public holidays. From Monday 21 December 2026
    // the tenth one is Tuesday 8 December. A businessDate on a weekend is not counted itself.
    for (QDate d = o.businessDate; business < 10; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5) {
            days.insert(d);
            ++business;
        }
    // Eight calendar days, weekends included. The set drops dates already found above, so the list
    // holds at most 18.
    for (QDate d = o.today.addDays(-6); d <= o.today.addDays(1); d = d.addDays(1))
        days.insert(d);
    QList<QDate> list(days.begin(), days.end());
    // A QSet has no order, and generateDemoData takes the first entry as the earliest date.
    std::sort(list.begin(), list.end());
    return list;
}

void insertStandardLists(Database &db)
{
    const auto run = [&db](const QString &sql, const QList<QPair<int, QString>> &rows) {
        QSqlQuery q = db.prepare(sql);
        for (const auto &[code, name] : rows)
            Database::exec(q, {code, name});
    };
    run(QStringLiteral("INSERT INTO markets (l_code, vc_name) VALUES (?, ?)"),
        {{1, QStringLiteral("上海")}, {2, QStringLiteral("深圳")}, {3, QStringLiteral("银行间")}, {4, QStringLiteral("场外")}});
    run(QStringLiteral("INSERT INTO invest_types (l_code, vc_name) VALUES (?, ?)"),
        {{1, QStringLiteral("交易性金融资产")}, {2, QStringLiteral("可供出售金融资产")},
         {3, QStringLiteral("持有至到期投资")}, {4, QStringLiteral("应收款项类投资")}});
}

DemoSummary generateDemoData(Database &db, const DemoOptions &o)
{
    DemoSummary sum;
    sum.dates = demoDates(o);
    std::vector<qint64> dayNumbers;
    for (const QDate &d : sum.dates)
        dayNumbers.push_back(qint64(plat::toDayNumber(d)));
    const QSet<qint64> mainDays = {qint64(plat::toDayNumber(o.businessDate)), qint64(plat::toDayNumber(o.today))};

    // Opened before the check below, so that the check and the inserts belong to the same
    // transaction.
    WriteTransaction tx(db);
    {
        QSqlQuery q = db.prepare(QStringLiteral("SELECT COUNT(*) FROM account_sets"));
        Database::exec(q);
        if (q.next() && q.value(0).toInt() > 0)
            throw ServiceError(QStringLiteral("数据库中已有账套，不能再生成演示数据"));
    }

    auto run = [&db](const QString &sql, const QList<QList<QVariant>> &rows) {
        QSqlQuery q = db.prepare(sql);
        for (const QList<QVariant> &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                q.bindValue(i, row[i]);
            Database::exec(q);
        }
    };

    insertStandardLists(db);
    // The ids are given explicitly because the user rights and the portfolios below refer to them
    // by number.
    run(QStringLiteral("INSERT INTO account_sets (l_id, vc_code, vc_name, l_kind) VALUES (?, ?, ?, ?)"),
        {{1, QStringLiteral("100001"), QStringLiteral("稳健增长证券投资基金"), 1},
         {2, QStringLiteral("100002"), QStringLiteral("优选蓝筹混合型证券投资基金"), 1},
         {3, QStringLiteral("100003"), QStringLiteral("纯债债券型证券投资基金"), 1},
         {4, QStringLiteral("200001"), QStringLiteral("专户一号资产管理计划"), 2},
         {5, QStringLiteral("200002"), QStringLiteral("集合理财二号资产管理计划"), 2}});
    run(QStringLiteral("INSERT INTO users (l_id, vc_code, vc_name) VALUES (?, ?, ?)"),
        {{1, QStringLiteral("admin"), QStringLiteral("系统管理员")},
         {2, QStringLiteral("zhangsan"), QStringLiteral("张三")},
         {3, QStringLiteral("lisi"), QStringLiteral("李四")}});
    // c_close: the closing right, admin's for its sets.
    run(QStringLiteral("INSERT INTO user_account_sets (l_user, l_fund, c_close) VALUES (?, ?, ?)"),
        {{1, 1, "1"}, {1, 2, "1"}, {1, 3, "1"}, {1, 4, "1"}, {2, 1, "0"}, {2, 2, "0"}, {3, 3, "0"}, {3, 5, "0"}});
    sum.accountSets = 5;
    sum.users = 3;

    // The catalogue, from a fixed seed.
    Rng rng(20261221);
    std::vector<Security> cat;
    QSet<QString> used;
    // Skips a code already present on the same market, since stock codes are drawn at random and
    // can repeat. The same code on another market is accepted.
    auto add = [&](Security s) {
        if (used.contains(s.code + QString::number(s.market)))
            return;
        used.insert(s.code + QString::number(s.market));
        cat.push_back(std::move(s));
    };
    QList<int> shStocks, szStocks, shBonds, szBonds, ibBonds, funds, unpriced;
    // Records the last catalogue entry, so it must follow an add that took effect. After a skipped
    // duplicate it would file the previous security again, hence the size comparisons in the
    // loops.
    auto note = [&](QList<int> &into) { into << int(cat.size()) - 1; };
    for (int i = 0; i < 80; ++i) {
        Security s{QString::number(600000 + rng.below(4000)), stockName(rng), 1, rng.below(5) == 0 ? 2 : 1};
        s.kind = Kind::Stock;
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(shStocks);
    }
    for (int i = 0; i < 70; ++i) {
        const bool gem = i % 3 == 0;
        Security s{QStringLiteral("%1").arg((gem ? 300000 : 0) + 1 + rng.below(3000), 6, 10, QLatin1Char('0')),
                   stockName(rng), 2, rng.below(5) == 0 ? 2 : 1};
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(szStocks);
    }
    for (int i = 0; i < 40; ++i) {
        const int year = 19 + rng.below(7);
        Security s{QStringLiteral("019%1").arg(100 + i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("%1国债%2").arg(year).arg(1 + i % 20, 2, 10, QLatin1Char('0')), 1, 2 + rng.below(2)};
        s.kind = Kind::Bond;
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(shBonds);
    }
    for (int i = 0; i < 30; ++i) {
        Security s{QStringLiteral("12%1").arg(3000 + i * 13, 4, 10, QLatin1Char('0')),
                   syllables()[i % syllables().size()] + syllables()[(i * 7 + 3) % syllables().size()] + QStringLiteral("转债"),
                   2, 1 + rng.below(2)};
        s.kind = Kind::Bond;
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(szBonds);
    }
    for (int i = 0; i < 60; ++i) {
        const int year = 20 + rng.below(6);
        const bool policy = i % 2 == 0;
        // Even i give 0200 to 0258 after the year and odd i 0401 to 0459, so codes differ whatever
        // years are drawn: i = 1 with year 22 gives 220401.
        Security s{QStringLiteral("%1%2").arg(year).arg(policy ? 200 + i : 400 + i, 4, 10, QLatin1Char('0')),
                   policy ? QStringLiteral("%1国开%2").arg(year).arg(1 + i / 2, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1%2%3MTN%4").arg(year).arg(syllables()[i % 20], syllables()[(i * 3) % 20])
                                .arg(1 + i % 3, 3, 10, QLatin1Char('0')),
                   3, 2 + rng.below(3)};
        s.kind = Kind::Bond;
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(ibBonds);
    }
    for (int i = 0; i < 40; ++i) {
        static const QStringList kinds = {QStringLiteral("货币A"), QStringLiteral("债券A"), QStringLiteral("混合"),
                                          QStringLiteral("指数"), QStringLiteral("QDII")};
        const QString kind = kinds[i % kinds.size()];
        Security s{QStringLiteral("%1").arg(1000 + i * 37, 6, 10, QLatin1Char('0')),
                   syllables()[(i * 5) % 20] + syllables()[(i * 11 + 1) % 20] + kind, 4, 1 + rng.below(2)};
        s.kind = Kind::Fund;
        // QDII is the last of five kinds, so it falls on i = 4, 9, 14 and so on: 4 gives HKD, 9
        // gives USD.
        if (kind == QLatin1String("QDII"))
            s.currency = i % 2 ? QStringLiteral("USD") : QStringLiteral("HKD");
        const auto before = cat.size();
        add(s);
        if (cat.size() > before)
            note(funds);
    }
    for (int i = 0; i < 3; ++i) {
        Security s{QStringLiteral("26%1").arg(9001 + i, 4, 10, QLatin1Char('0')),
                   QStringLiteral("26新发%1SCP%2").arg(syllables()[i + 4]).arg(i + 1, 3, 10, QLatin1Char('0')), 3, 4};
        s.kind = Kind::Bond;
        s.priced = false; // not yet traded: no closing price
        // The years drawn above end at 25, so prefix 26 cannot meet an existing code and no size
        // comparison is needed.
        add(s);
        note(unpriced);
    }
    const int ordinary = int(cat.size());

    // Shuffles a copy with a generator of its own and takes the first n, or the whole pool if that
    // is smaller. These draws do not advance rng.
    auto pick = [](const QList<int> &from, int n, quint64 seed) {
        QList<int> pool = from;
        Rng r(seed);
        for (int i = int(pool.size()) - 1; i > 0; --i)
            std::swap(pool[i], pool[r.below(i + 1)]);
        return pool.mid(0, qMin<qsizetype>(n, pool.size()));
    };
    // ZH109 must stay third, because the benchmark below addresses it as combis[2]. The unpriced
    // bonds must stay at the end of ZH302, where the position loop steps over them to find the
    // last ordinary security.
    std::vector<Combi> combis = {
        {QStringLiteral("ZH101"), QStringLiteral("股票组合"), 1, pick(shStocks + szStocks, 40, 101)},
        {QStringLiteral("ZH102"), QStringLiteral("债券组合"), 1, pick(shBonds + ibBonds, 30, 102)},
        {QStringLiteral("ZH109"), QStringLiteral("指数增强组合"), 1, pick(shStocks + szStocks, 120, 109)},
        {QStringLiteral("ZH201"), QStringLiteral("蓝筹精选组合"), 2, pick(shStocks, 35, 201)},
        {QStringLiteral("ZH202"), QStringLiteral("可转债组合"), 2, pick(szBonds, 20, 202)},
        {QStringLiteral("ZH301"), QStringLiteral("利率债组合"), 3, pick(shBonds + ibBonds, 30, 301)},
        {QStringLiteral("ZH302"), QStringLiteral("信用债组合"), 3, pick(ibBonds + szBonds, 25, 302) + unpriced},
        {QStringLiteral("ZH401"), QStringLiteral("专户权益组合"), 4, pick(szStocks + funds, 30, 401)},
        {QStringLiteral("ZH501"), QStringLiteral("FOF组合"), 5, pick(funds, 25, 501)},
        {QStringLiteral("ZH502"), QStringLiteral("现金管理组合"), 5, pick(funds + shBonds, 15, 502)},
    };
    if (o.bigPortfolioSize > 0) {
        // The benchmark portfolio: the priced catalogue first, then made-up securities.
        Combi &big = combis[2];
        big.securities.clear();
        big.sparse = true;
        for (int i = 0; i < ordinary && big.securities.size() < o.bigPortfolioSize; ++i)
            if (cat[std::size_t(i)].priced)
                big.securities << i;
        // Runs when the priced catalogue is too short. n = 1 gives B0000001 with market 2, type 2
        // and kind Bond. cat may move its elements as it grows, so portfolios hold indexes, not
        // pointers.
        for (int n = 1; big.securities.size() < o.bigPortfolioSize; ++n) {
            Security s{QStringLiteral("B%1").arg(n, 7, 10, QLatin1Char('0')),
                       QStringLiteral("测试证券%1").arg(n), 1 + n % 4, 1 + n % 4};
            s.kind = static_cast<Kind>(n % 3);
            s.everyDay = false;
            cat.push_back(s);
            big.securities << int(cat.size()) - 1;
        }
    }

    {
        QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO securities (vc_code, vc_name, l_sclb, l_tzlx, vc_jsbz, vc_sx)"
                                                " VALUES (?, ?, ?, ?, ?, ?) RETURNING l_id"));
        static const QString sx[] = {QStringLiteral("股票"), QStringLiteral("债券"), QStringLiteral("基金")};
        for (Security &s : cat) {
            Database::exec(q, {s.code, s.name, s.market, s.type, s.currency, sx[int(s.kind)]});
            if (!q.next())
                throw ServiceError(QStringLiteral("生成演示证券失败"));
            s.id = q.value(0).toLongLong();
            // Releases the returned row so that the same prepared statement can run for the next
            // security.
            q.finish();
        }
    }
    sum.securities = int(cat.size());

    {
        QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO prices (l_security, l_date, en_close) VALUES (?, ?, ?)"));
        for (const Security &s : cat) {
            if (!s.priced)
                continue;
            for (qint64 day : dayNumbers) {
                if (!s.everyDay && !mainDays.contains(day))
                    continue;
                Database::exec(q, {s.id, day, closingPrice(s, day)});
                ++sum.prices;
            }
        }
    }

    {
        QSqlQuery c = db.prepare(QStringLiteral("INSERT INTO portfolios (l_fund, vc_code, vc_name) VALUES (?, ?, ?) RETURNING l_id"));
        QSqlQuery p = db.prepare(QStringLiteral(
            "INSERT INTO positions (l_combi, l_security, l_date, en_quantity, en_cost, en_interest, en_int_adjust,"
            " en_fv_change) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        const int firstDay = int(dayNumbers.front());
        for (Combi &combi : combis) {
            Database::exec(c, {combi.fund, combi.code, combi.name});
            if (!c.next())
                throw ServiceError(QStringLiteral("生成演示组合失败"));
            combi.id = c.value(0).toLongLong();
            c.finish();
            for (int k = 0; k < combi.securities.size(); ++k) {
                const Security &s = cat[std::size_t(combi.securities[k])];
                // With 25 picked bonds and 3 unpriced ones, ZH302 has 28 entries, and its last
                // ordinary one is k = 28 - 1 - 3 = 24.
                const bool last = !combi.sparse && k == combi.securities.size() - 1 - (combi.code == QLatin1String("ZH302") ? 3 : 0);
                for (qint64 day : dayNumbers) {
                    const Position pos = positionOn(combi, s, last, day, firstDay);
                    // A sold-out day is written too, as a row of zeros. Generating holdings reads
                    // the latest row up to a day, so without it the earlier quantity would still
                    // count as held.
                    Database::exec(p, {combi.id, s.id, day, pos.quantity, pos.cost, pos.interest, pos.intAdjust,
                                       pos.fvChange});
                    ++sum.positions;
                    if (combi.sparse)
                        break;
                }
            }
        }
        sum.portfolios = int(combis.size());
    }
    tx.commit();
    return sum;
}

} // namespace fundhost
