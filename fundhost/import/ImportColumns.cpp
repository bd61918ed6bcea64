/*
 * Turns the title row of a sheet or CSV file into a kind of record and a map from field to cell.
 * One table of titles serves both directions: reversed into a hash it finds the field of a cell's
 * text, and read forward it gives the title that messages show. matchHeader first places every
 * recognised title, then settles the kind by sheet name or by required fields, and last keeps just
 * the columns that kind reads. The tables are function-local statics, built on first use and
 * unchanged afterwards.
 */
#include "fundhost/import/ImportColumns.h"

#include <QHash>

namespace fundhost::importing {

namespace {

struct Titles {
    Field field;
    QList<const char16_t *> titles; // the first is the field's own
};

// The titles of the host's windows and of their exports, and the usual other names.
const QList<Titles> &titleTable()
{
    static const QList<Titles> t = {
        {Field::FundCode, {u"基金代码", u"账套代码"}},
        {Field::FundId, {u"账套编号", u"账套号"}},
        {Field::FundName, {u"账套名称", u"基金名称"}},
        {Field::FundType, {u"账套类型"}},
        {Field::CombiCode, {u"组合编码", u"组合代码"}},
        {Field::CombiName, {u"组合名称"}},
        {Field::SecCode, {u"证券代码"}},
        {Field::SecName, {u"证券名称", u"证券简称"}},
        {Field::Market, {u"市场类别", u"交易市场"}},
        {Field::InvestType, {u"投资类型"}},
        {Field::Currency, {u"结算币种", u"币种"}},
        {Field::Attribute, {u"属性", u"证券属性"}},
        {Field::Day, {u"业务日期", u"日期", u"持仓日期", u"价格日期"}},
        {Field::Price, {u"收盘价"}},
        {Field::Quantity, {u"持仓数量", u"数量"}},
        {Field::Cost, {u"成本"}},
        {Field::Interest, {u"应收利息", u"应计利息"}},
        {Field::IntAdjust, {u"利息调整"}},
        {Field::FvChange, {u"公允价值变动"}},
    };
    return t;
}

// Both the table's titles and the cells' texts pass through here, so they meet in one form: "帐套
// 编号" becomes "账套编号" and finds FundId.
QString normalised(QStringView title)
{
    QString t;
    t.reserve(title.size());
    for (QChar c : title)
        if (!c.isSpace())
            t += c == u'帐' ? QChar(u'账') : c.toCaseFolded();
    return t;
}

const QHash<QString, Field> &fieldsByTitle()
{
    static const QHash<QString, Field> h = [] {
        QHash<QString, Field> m;
        for (const Titles &t : titleTable())
            for (const char16_t *title : t.titles)
                m.insert(normalised(QStringView(title)), t.field);
        return m;
    }();
    return h;
}

const std::array<KindColumns, kImportKinds> &kinds()
{
    using F = Field;
    // kindColumns indexes this array by the enum's value, so the entries must stand in the order
    // of ImportKind. Each inner list of the required fields is a group of alternatives: {FundCode,
    // FundId} is met by either column.
    static const std::array<KindColumns, kImportKinds> k = {{
        {ImportKind::AccountSets, {{F::FundCode}, {F::FundName}, {F::FundType}}, {F::FundId}},
        {ImportKind::Portfolios, {{F::FundCode, F::FundId}, {F::CombiCode}, {F::CombiName}}, {F::FundCode, F::FundId}},
        {ImportKind::Securities, {{F::SecCode}, {F::SecName}, {F::Market}, {F::InvestType}}, {F::Currency, F::Attribute}},
        {ImportKind::Prices, {{F::SecCode}, {F::Day}, {F::Price}}, {F::Market}},
        {ImportKind::Positions, {{F::FundCode, F::FundId}, {F::CombiCode}, {F::SecCode}, {F::Day}, {F::Quantity}, {F::Cost}},
         {F::FundCode, F::FundId, F::Market, F::Interest, F::IntAdjust, F::FvChange}},
    }};
    return k;
}

// A title row is matched against the most specific kinds first.
constexpr ImportKind kMatchOrder[] = {ImportKind::Positions, ImportKind::Prices, ImportKind::Securities,
                                      ImportKind::Portfolios, ImportKind::AccountSets};

// The whole name must match: "持仓" names a kind, "持仓2" does not and leaves the choice to the
// titles. The names listed are compared as written, so they must already be in normalised form.
std::optional<ImportKind> kindOfSheetName(const QString &name)
{
    const QString n = normalised(name);
    static const QList<QPair<const char16_t *, ImportKind>> names = {
        {u"账套", ImportKind::AccountSets}, {u"投资组合", ImportKind::Portfolios}, {u"组合", ImportKind::Portfolios},
        {u"证券", ImportKind::Securities}, {u"收盘价", ImportKind::Prices},        {u"价格", ImportKind::Prices},
        {u"持仓", ImportKind::Positions},
    };
    for (const auto &[title, kind] : names)
        if (n == QStringView(title))
            return kind;
    return std::nullopt;
}

} // namespace

QString fieldTitle(Field f)
{
    for (const Titles &t : titleTable())
        if (t.field == f)
            return QString::fromUtf16(t.titles.constFirst());
    return {};
}

const KindColumns &kindColumns(ImportKind kind)
{
    return kinds()[std::size_t(kind)];
}

std::span<const ImportKind> importKinds()
{
    // Static because the returned span only points at the array.
    static constexpr ImportKind order[] = {ImportKind::AccountSets, ImportKind::Portfolios, ImportKind::Securities,
                                           ImportKind::Prices, ImportKind::Positions};
    return order;
}

std::optional<Field> fieldOfTitle(QStringView title)
{
    const auto it = fieldsByTitle().constFind(normalised(title));
    if (it == fieldsByTitle().constEnd())
        return std::nullopt;
    return *it;
}

// Counts cells, not distinct fields: 证券名称 beside 证券简称 makes two.
int titleCount(const QStringList &cells)
{
    int n = 0;
    for (const QString &c : cells)
        if (fieldOfTitle(c))
            ++n;
    return n;
}

// On failure the problem is set and the kind stays empty; columns are filled only on success.
HeaderMatch matchHeader(const QStringList &titles, const QString &sheetName)
{
    HeaderMatch m;
    ColumnMap all;
    for (int i = 0; i < titles.size(); ++i) {
        const std::optional<Field> f = fieldOfTitle(titles[i]);
        if (!f) {
            if (!titles[i].trimmed().isEmpty())
                m.unused << titles[i].trimmed();
            continue;
        }
        // Compared by field, not by text, so 证券名称 and 证券简称 in one row clash too. Cells count from
        // 0 and the message from 1: cells 1 and 4 are reported as columns 2 and 5.
        if (all.has(*f)) {
            m.problem = QStringLiteral("标题“%1”出现了两次（%2 列和 %3 列）").arg(titles[i].trimmed()).arg(all[*f] + 1).arg(i + 1);
            return m;
        }
        all.cell[std::size_t(*f)] = i;
    }
    const auto satisfies = [&all](const KindColumns &k) {
        for (const QList<Field> &oneOf : k.required)
            if (std::none_of(oneOf.begin(), oneOf.end(), [&all](Field f) { return all.has(f); }))
                return false;
        return true;
    };
    // A sheet name that names a kind is final: a sheet called 证券 holding only price columns is
    // refused for its missing columns, not read as prices. Otherwise the first match wins, so a
    // position list that also has 收盘价 is taken as positions, though it satisfies prices as well.
    std::optional<ImportKind> kind = kindOfSheetName(sheetName);
    if (!kind)
        for (ImportKind k : kMatchOrder)
            if (satisfies(kindColumns(k))) {
                kind = k;
                break;
            }
    if (!kind) {
        m.problem = QStringLiteral("无法识别表中是哪一种数据：标题行应是模板中某一种数据的标题（如持仓的"
                                   "“基金代码、组合编码、证券代码、业务日期、持仓数量、成本”）");
        return m;
    }
    const KindColumns &k = kindColumns(*kind);
    QStringList missing;
    // Finds something only when the sheet's name chose the kind; one chosen by its titles has
    // already passed this test.
    for (const QList<Field> &oneOf : k.required)
        if (std::none_of(oneOf.begin(), oneOf.end(), [&all](Field f) { return all.has(f); })) {
            QStringList names;
            for (Field f : oneOf)
                names << fieldTitle(f);
            missing << names.join(QStringLiteral("或"));
        }
    if (!missing.isEmpty()) {
        m.problem = QStringLiteral("%1表缺少列：%2").arg(importKindName(*kind), missing.join(QStringLiteral("、")));
        return m;
    }
    m.kind = kind;
    for (int f = 0; f < kFields; ++f) {
        const Field field = Field(f);
        // Every field of a required group counts, not just the one that met it, so a sheet with
        // both 基金代码 and 账套编号 keeps both. A recognised title the kind does not read stays at -1 and
        // joins the unused ones, after the unknown titles.
        const bool used = std::any_of(k.required.begin(), k.required.end(),
                                      [field](const QList<Field> &oneOf) { return oneOf.contains(field); })
                          || k.optional.contains(field);
        if (used)
            m.columns.cell[std::size_t(f)] = all.cell[std::size_t(f)];
        else if (all.has(field))
            m.unused << titles[all[field]].trimmed();
    }
    return m;
}

} // namespace fundhost::importing
