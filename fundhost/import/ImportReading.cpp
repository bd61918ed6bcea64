#include "fundhost/import/ImportReading.h"

#include "fundhost/import/CellValues.h"
#include "fundhost/import/ImportColumns.h"
#include "platform/sheets/SheetReader.h"
#include "platform/sheets/XlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>

namespace fundhost::importing {

namespace {

using plat::SheetCell;
using plat::SheetRow;

// The rows above a title row that may hold a heading.
constexpr int kHeaderSearch = 10;

// What the books' answers declare for these texts.
constexpr int kFundCodeLength = 20, kCombiCodeLength = 40, kSecCodeLength = 20;
constexpr int kNameLength = 100, kSecNameLength = 60, kAttributeLength = 20;

const SheetCell &emptyCell()
{
    static const SheetCell c;
    return c;
}

bool isTotalsRow(const SheetRow &row)
{
    static const QRegularExpression totals(QStringLiteral("^(共\\s*[\\d,]+\\s*条|合计|总计)"));
    for (const SheetCell &c : row.cells)
        if (c.type != SheetCell::Type::Empty)
            return c.type == SheetCell::Type::Text && totals.match(c.text.trimmed().toString()).hasMatch();
    return false;
}

// A row kept for later: its texts copied, its cells pointing at the copies.
struct KeptRow {
    qint64 number = 0;
    std::vector<QString> texts;
    std::vector<SheetCell> cells;
    void keep(const SheetRow &row)
    {
        number = row.number;
        texts.assign(row.cells.size(), QString());
        cells.assign(row.cells.begin(), row.cells.end());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            texts[i] = row.cells[i].text.toString();
            cells[i].text = texts[i];
        }
    }
    SheetRow row() const { return SheetRow{number, cells}; }
};

} // namespace

QString CodeList::lookUp(const SheetCell &c, qint64 &code) const
{
    if (const QString why = CellValues::unusable(c); !why.isEmpty())
        return why;
    qint64 n = 0;
    if (CellValues::wholeNumber(c, n) && names.contains(n)) {
        code = n;
        return {};
    }
    const QStringView view = c.text.trimmed();
    if (view.isEmpty())
        return QStringLiteral("不能为空");
    // Rows repeat their market's name: the last one found is looked at first.
    if (m_lastCode != 0 && view == m_lastName) {
        code = m_lastCode;
        return {};
    }
    const QString t = view.toString();
    if (const auto it = byName.constFind(t); it != byName.constEnd()) {
        m_lastName = t;
        m_lastCode = code = *it;
        return {};
    }
    QList<qint64> codes = names.keys();
    std::sort(codes.begin(), codes.end());
    QStringList known;
    for (qint64 k : codes)
        known << QStringLiteral("%1 %2").arg(k).arg(names.value(k));
    return QStringLiteral("未知的%1“%2”（可填代码或名称：%3）").arg(title, t.left(40), known.join(QStringLiteral("、")));
}

// One sheet's rows into records, once its title row is known.
class ImportReading::SheetRows {
public:
    SheetRows(ImportReading &r, const Source &source, quint16 sourceIndex, ImportKind kind, const ColumnMap &columns,
              bool date1904, qint64 fileBytes)
        : m_r(r), m_source(source), m_index(sourceIndex), m_kind(kind), m_columns(columns), m_values(date1904),
          m_fileBytes(fileBytes)
    {
    }

    void add(const SheetRow &row)
    {
        ++m_r.m_report.counts[std::size_t(m_kind)].rows;
        m_row = &row;
        m_bad = false;
        switch (m_kind) {
        case ImportKind::AccountSets: accountSet(); break;
        case ImportKind::Portfolios: portfolio(); break;
        case ImportKind::Securities: security(); break;
        case ImportKind::Prices: price(); break;
        case ImportKind::Positions: position(); break;
        }
    }

private:
    const SheetCell &cell(Field f) const
    {
        const int i = m_columns[f];
        return i >= 0 && std::size_t(i) < m_row->cells.size() ? m_row->cells[std::size_t(i)] : emptyCell();
    }
    bool given(Field f) const { return m_columns.has(f) && !cell(f).text.trimmed().isEmpty(); }
    // Notes the problem of a field's cell; false so that callers can return it.
    bool problem(Field f, const QString &reason)
    {
        m_r.m_problems.add(m_source, m_row->number, columnText(m_source, m_columns[f], fieldTitle(f)), reason);
        m_bad = true;
        return false;
    }
    bool check(Field f, const QString &reason) { return reason.isEmpty() || problem(f, reason); }
    RowRef at() const { return RowRef{quint32(m_row->number), m_index}; }

    // The view lasts as long as the row (or the field's scratch text).
    bool code(Field f, int length, QStringView &out)
    {
        return check(f, m_values.code(cell(f), length, out, m_scratch[std::size_t(f)]));
    }
    bool code(Field f, int length, QString &out)
    {
        QStringView v;
        if (!code(f, length, v))
            return false;
        out = v.toString();
        return true;
    }
    bool text(Field f, int length, QString &out) { return check(f, m_values.text(cell(f), length, out)); }
    bool amount(Field f, bool emptyIsZero, qint64 &units)
    {
        if (!m_columns.has(f)) {
            units = 0;
            return true;
        }
        return check(f, m_values.amount(cell(f), emptyIsZero, units));
    }
    bool day(qint32 &out)
    {
        qint64 d = 0;
        if (!check(Field::Day, m_values.day(cell(Field::Day), d)))
            return false;
        out = qint32(d);
        return true;
    }
    // An account set by its code, its id, or both.
    bool setRef(QStringView &code, qint64 &id)
    {
        if (!given(Field::FundCode) && !given(Field::FundId))
            return problem(m_columns.has(Field::FundCode) ? Field::FundCode : Field::FundId, QStringLiteral("不能为空"));
        if (given(Field::FundCode) && !this->code(Field::FundCode, kFundCodeLength, code))
            return false;
        if (given(Field::FundId) && !(CellValues::wholeNumber(cell(Field::FundId), id) && id > 0))
            return problem(Field::FundId, QStringLiteral("账套编号应是正整数：“%1”").arg(cell(Field::FundId).text.left(20)));
        return true;
    }
    bool setRef(SetRef &ref)
    {
        QStringView code;
        const bool ok = setRef(code, ref.id);
        ref.code = code.toString();
        return ok;
    }

    void accountSet()
    {
        AccountSetRow r;
        static_cast<RowRef &>(r) = at();
        code(Field::FundCode, kFundCodeLength, r.code);
        text(Field::FundName, kNameLength, r.name);
        const QString type = cell(Field::FundType).text.trimmed().toString();
        qint64 n = 0;
        if (CellValues::wholeNumber(cell(Field::FundType), n) && (n == 1 || n == 2))
            r.type = int(n);
        else if (type == u"基金" || type == u"基金账套")
            r.type = 1;
        else if (type == u"管理" || type == u"管理账套" || type == u"资产管理")
            r.type = 2;
        else
            problem(Field::FundType, QStringLiteral("账套类型应为 1（基金账套）或 2（管理账套）：“%1”").arg(type.left(20)));
        if (given(Field::FundId) && !(CellValues::wholeNumber(cell(Field::FundId), r.id) && r.id > 0 && r.id < (1 << 30)))
            problem(Field::FundId, QStringLiteral("账套编号应是正整数：“%1”").arg(cell(Field::FundId).text.left(20)));
        if (!m_bad)
            m_r.m_data.accountSets.push_back(std::move(r));
    }

    void portfolio()
    {
        PortfolioRow r;
        static_cast<RowRef &>(r) = at();
        setRef(r.set);
        code(Field::CombiCode, kCombiCodeLength, r.code);
        text(Field::CombiName, kNameLength, r.name);
        if (!m_bad)
            m_r.m_data.portfolios.push_back(std::move(r));
    }

    void security()
    {
        SecurityRow r;
        static_cast<RowRef &>(r) = at();
        QStringView c;
        if (code(Field::SecCode, kSecCodeLength, c))
            r.code = m_r.m_data.codes.intern(c);
        text(Field::SecName, kSecNameLength, r.name);
        qint64 market = 0, type = 0;
        if (check(Field::Market, m_r.m_markets.lookUp(cell(Field::Market), market)))
            r.market = int(market);
        if (check(Field::InvestType, m_r.m_types.lookUp(cell(Field::InvestType), type)))
            r.type = int(type);
        if (given(Field::Currency)) {
            const QString cur = cell(Field::Currency).text.trimmed().toString().toUpper();
            static const QRegularExpression iso(QStringLiteral("^[A-Z]{3}$"));
            if (iso.match(cur).hasMatch())
                r.currency = cur;
            else
                problem(Field::Currency, QStringLiteral("结算币种应是三个字母的币种代码（如 CNY）：“%1”").arg(cur.left(20)));
        }
        if (m_columns.has(Field::Attribute)) {
            const QString a = cell(Field::Attribute).text.trimmed().toString();
            if (a.size() > kAttributeLength)
                problem(Field::Attribute, QStringLiteral("超过 %1 个字符").arg(kAttributeLength));
            r.attribute = a;
        }
        if (!m_bad)
            m_r.m_data.securities.push_back(std::move(r));
    }

    // The market of a price or a position, when the row gives one.
    bool market(qint32 &out)
    {
        out = 0;
        if (!given(Field::Market))
            return true;
        qint64 m = 0;
        if (!check(Field::Market, m_r.m_markets.lookUp(cell(Field::Market), m)))
            return false;
        out = qint32(m);
        return true;
    }

    void price()
    {
        PriceRow r;
        static_cast<RowRef &>(r) = at();
        QStringView c;
        if (code(Field::SecCode, kSecCodeLength, c))
            r.code = m_r.m_data.codes.intern(c);
        market(r.market);
        day(r.day);
        if (amount(Field::Price, false, r.price) && r.price <= 0)
            problem(Field::Price, QStringLiteral("收盘价应大于 0"));
        if (!m_bad)
            m_r.m_data.prices.push_back(r);
    }

    void position()
    {
        PositionRow r;
        static_cast<RowRef &>(r) = at();
        QStringView setCode, combiCode;
        qint64 setId = 0;
        const bool set = setRef(setCode, setId);
        if (code(Field::CombiCode, kCombiCodeLength, combiCode) && set)
            r.portfolio = portfolioRef(setCode, setId, combiCode);
        QStringView c;
        if (code(Field::SecCode, kSecCodeLength, c))
            r.code = m_r.m_data.codes.intern(c);
        qint32 m = 0;
        if (market(m))
            r.market = qint16(m);
        day(r.day);
        static const Field amounts[] = {Field::Quantity, Field::Cost, Field::Interest, Field::IntAdjust, Field::FvChange};
        for (int i = 0; i < 5; ++i)
            amount(amounts[i], i > 0, r.amounts[i]);
        if (!m_bad && r.amounts[0] < 0)
            problem(Field::Quantity, QStringLiteral("持仓数量不能为负数（账簿中不能持有负数量）"));
        if (!m_bad) {
            // Room for the file's rows at once: a file of rows this size holds no more, and
            // what is not used is never touched; growing would hold two copies for a while.
            std::vector<PositionRow> &all = m_r.m_data.positions;
            if (all.size() == all.capacity())
                all.reserve(all.size() + std::size_t(qMax<qint64>(m_fileBytes / 16, 1024)));
            all.push_back(r);
        }
    }

    // The file's (account set, portfolio) pairs, numbered; rows mostly repeat the last one.
    quint32 portfolioRef(QStringView setCode, qint64 setId, QStringView combiCode)
    {
        std::vector<PortfolioRef> &refs = m_r.m_data.positionPortfolios;
        if (m_lastRef < refs.size()) {
            const PortfolioRef &last = refs[m_lastRef];
            if (last.set.id == setId && last.set.code == setCode && last.code == combiCode)
                return m_lastRef;
        }
        const QString key = setCode.toString() + u'\x1f' + QString::number(setId) + u'\x1f' + combiCode.toString();
        auto it = m_r.m_data.positionPortfolioIndex.constFind(key);
        if (it == m_r.m_data.positionPortfolioIndex.constEnd()) {
            it = m_r.m_data.positionPortfolioIndex.insert(key, quint32(refs.size()));
            refs.push_back(PortfolioRef{SetRef{setCode.toString(), setId}, combiCode.toString()});
        }
        return m_lastRef = *it;
    }

    ImportReading &m_r;
    const Source &m_source;
    quint16 m_index;
    ImportKind m_kind;
    ColumnMap m_columns;
    CellValues m_values;
    const SheetRow *m_row = nullptr;
    bool m_bad = false;
    std::array<QString, kFields> m_scratch;
    quint32 m_lastRef = UINT_MAX;
    qint64 m_fileBytes;
};

ImportReading::ImportReading(ImportData &data, ImportReport &report, const CodeList &markets, const CodeList &types,
                             const Progress &progress)
    : m_data(data), m_report(report), m_problems(report), m_markets(markets), m_types(types), m_progress(progress)
{
}

void ImportReading::readFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_problems.add(Source{name, false, {}}, 0, {}, QStringLiteral("无法打开文件：%1").arg(file.errorString()));
        return;
    }
    try {
        std::unique_ptr<plat::SheetReader> reader = plat::openSheetReader(&file);
        const bool workbook = reader->format() == plat::SheetReader::Format::Xlsx;
        if (workbook)
            m_data.date1904 = static_cast<plat::XlsxReader &>(*reader).date1904();
        m_report.sources << QStringLiteral("%1（%2）").arg(name, reader->description());
        if (reader->sheetCount() == 0)
            m_problems.add(Source{name, false, {}}, 0, {}, QStringLiteral("工作簿中没有可读的工作表"));
        for (int s = 0; s < reader->sheetCount(); ++s) {
            const QString sheet = reader->sheetName(s);
            const Source source{workbook ? QStringLiteral("%1 工作表“%2”").arg(name, sheet) : name, workbook, {}};
            readSheet(*reader, s, source, sheet);
        }
    } catch (const plat::SheetError &e) {
        QString where = name;
        if (e.row() > 0)
            where += QStringLiteral("（第 %1 行）").arg(e.row());
        m_problems.add(Source{where, false, {}}, 0, {}, e.message());
    }
}

void ImportReading::readSheet(plat::SheetReader &reader, int sheet, const Source &source, const QString &sheetName)
{
    if (m_data.sources.size() >= 0xFFFF)
        return m_problems.add(source, 0, {}, QStringLiteral("文件和工作表太多"));
    const quint16 index = quint16(m_data.sources.size());
    m_data.sources.push_back(source);
    const Source &src = m_data.sources.back();
    std::optional<SheetRows> rows;
    std::optional<ImportKind> kind;
    int searched = 0;
    qint64 seen = 0;
    bool refused = false;
    KeptRow totals;
    bool haveTotals = false;
    qsizetype sourceLine = -1;
    QStringList unused;
    qint64 rowsBefore = 0;
    const QString phase = QStringLiteral("正在读取 %1").arg(source.where);
    reader.readSheet(sheet, [&](const SheetRow &row) {
        if (++seen % kProgressStep == 0)
            m_progress(phase, reader.bytesRead(), reader.totalBytes());
        if (refused)
            return false;
        if (!rows) {
            QStringList titles;
            for (const SheetCell &c : row.cells)
                titles << c.text.trimmed().toString();
            if (titleCount(titles) < 2) {
                if (++searched >= kHeaderSearch) {
                    m_problems.add(src, 0, {}, QStringLiteral("前 %1 行中没有标题行（标题如“证券代码”“证券名称”）").arg(kHeaderSearch));
                    refused = true;
                }
                return !refused;
            }
            const HeaderMatch m = matchHeader(titles, sheetName);
            if (!m.problem.isEmpty()) {
                m_problems.add(src, row.number, {}, m.problem);
                refused = true;
                return false;
            }
            kind = m.kind;
            m_data.sources[index].columns = m.columns;
            sourceLine = qsizetype(m_report.sources.size());
            unused = m.unused;
            rowsBefore = m_report.counts[std::size_t(*kind)].rows;
            m_report.sources << QString();
            rows.emplace(*this, src, index, *kind, m.columns, m_data.date1904, reader.totalBytes());
            return true;
        }
        // A totals row counts as data unless it is the last row with values.
        if (haveTotals) {
            rows->add(totals.row());
            haveTotals = false;
        }
        if (isTotalsRow(row)) {
            totals.keep(row);
            haveTotals = true;
        } else {
            rows->add(row);
        }
        return true;
    });
    if (!rows && !refused && seen > 0)
        m_problems.add(src, 0, {}, QStringLiteral("前 %1 行中没有标题行（标题如“证券代码”“证券名称”）").arg(kHeaderSearch));
    if (sourceLine >= 0) {
        // "  工作表“持仓”：持仓 120 行（未使用的列：…）"
        QString line = QStringLiteral("  %1%2 %3 行")
                           .arg(source.workbook ? QStringLiteral("工作表“%1”：").arg(sheetName) : QStringLiteral("读作："),
                                importKindName(*kind))
                           .arg(m_report.counts[std::size_t(*kind)].rows - rowsBefore);
        if (!unused.isEmpty())
            line += QStringLiteral("（未使用的列：%1）").arg(unused.join(QStringLiteral("、")));
        m_report.sources[sourceLine] = line;
    }
    m_progress(phase, reader.bytesRead(), reader.totalBytes());
}

// --- what every step shares ------------------------------------------------------------

void Problems::add(const Source &source, qint64 row, const QString &column, const QString &reason)
{
    if (m_report.problems.size() >= kListed) {
        ++m_report.moreProblems;
        return;
    }
    m_report.problems.append(ImportProblem{source.where, row, column, reason});
}

QString columnText(const Source &source, int cell, const QString &title)
{
    if (cell < 0)
        return QStringLiteral("（%1）").arg(title);
    return source.workbook ? QStringLiteral("%1 列（%2）").arg(plat::columnName(cell), title)
                           : QStringLiteral("第 %1 列（%2）").arg(cell + 1).arg(title);
}

} // namespace fundhost::importing
