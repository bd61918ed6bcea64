/*
 * Finds the sheets of an XLSX package and streams one of them on demand. The constructor follows
 * relationships from the package to the workbook, and from there to its worksheets and its shared
 * strings, which it loads at once. readSheet then passes a worksheet's inflated chunks straight to
 * the XML parser, whose rows go to the caller's sink. The device is borrowed and has to outlive
 * the reader.
 */
#include "platform/sheets/XlsxReader.h"

#include "platform/sheets/XlsxParts_p.h"
#include "platform/sheets/ZipArchive_p.h"

#include <QDir>

namespace plat {

using namespace sheets;

namespace {

// The small parts: relationships and the workbook itself.
constexpr qint64 kSmallPart = 16 << 20;

template <typename Part>
void parse(ZipArchive &zip, const QString &name, qint64 maxBytes, Part &part)
{
    zip.read(name, maxBytes, [&part](const char *d, qsizetype n) { return part.feed(d, n); });
    // Tells expat that the document is over; without this a part cut off in the middle could pass,
    // each chunk before the cut being well formed.
    part.feed(nullptr, 0, true);
}

QHash<QString, Relationship> relationships(ZipArchive &zip, const QString &name)
{
    // A missing part counts as no relationships, so a package without _rels/.rels falls back on
    // xl/workbook.xml.
    if (!zip.contains(name))
        return {};
    RelationshipsPart rels(name);
    parse(zip, name, kSmallPart, rels);
    return rels.byId;
}

// A relationship's target as a part name: relative to the folder of the part it belongs
// to, or from the package's root when it starts with "/".
QString partName(const QString &folder, const QString &target)
{
    const QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
    return QDir::cleanPath(path);
}

// Only the URI's last segment is compared, since the format's transitional and strict forms differ
// in what comes before it.
bool typeIs(const Relationship &r, QStringView kind)
{
    return r.type.endsWith(u'/' + kind.toString());
}

} // namespace

XlsxReader::XlsxReader(QIODevice *device, const SheetLimits &limits)
    : m_device(device), m_limits(limits), m_zip(std::make_unique<ZipArchive>(device, limits)),
      m_strings(std::make_unique<SharedStrings>())
{
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const Relationship &r : relationships(*m_zip, QStringLiteral("_rels/.rels")))
        if (typeIs(r, u"officeDocument"))
            workbook = partName(QString(), r.target);
    if (!m_zip->contains(workbook))
        throw SheetError(QStringLiteral("文件不是 XLSX 工作簿（没有 %1）").arg(workbook));
    // For xl/workbook.xml the folder is "xl/": its relationships are sought in
    // xl/_rels/workbook.xml.rels, and the target worksheets/sheet1.xml becomes
    // xl/worksheets/sheet1.xml.
    const QString folder = workbook.contains(u'/') ? workbook.section(u'/', 0, -2) + u'/' : QString();

    WorkbookPart book(workbook);
    parse(*m_zip, workbook, kSmallPart, book);
    m_date1904 = book.date1904;
    const QString relsName = folder + QStringLiteral("_rels/") + workbook.section(u'/', -1) + QStringLiteral(".rels");
    const QHash<QString, Relationship> rels = relationships(*m_zip, relsName);
    for (const WorkbookPart::Sheet &s : book.sheets) {
        const auto r = rels.constFind(s.relationship);
        if (r == rels.constEnd())
            throw SheetError(QStringLiteral("工作簿中的工作表“%1”找不到其内容").arg(s.name));
        if (!typeIs(*r, u"worksheet"))
            continue; // chart sheets and the like hold no table
        if (s.hidden) {
            ++m_hidden;
            continue;
        }
        m_sheets.append({s.name, partName(folder, r->target)});
    }

    for (const Relationship &r : rels)
        if (typeIs(r, u"sharedStrings")) {
            const QString name = partName(folder, r.target);
            SharedStringsPart part(name, *m_strings, m_limits);
            parse(*m_zip, name, m_limits.maxSharedStringBytes, part);
            break;
        }
}

XlsxReader::~XlsxReader() = default;

// The sink must not read another sheet from this reader meanwhile, as the archive has one open
// entry at a time.
bool XlsxReader::readSheet(int index, const SheetRowSink &sink)
{
    const Sheet &s = m_sheets.at(index);
    WorksheetPart part(s.part, *m_strings, m_limits, sink);
    if (!m_zip->read(s.part, m_limits.maxPartBytes, [&part](const char *d, qsizetype n) { return part.feed(d, n); }))
        return false;
    return part.feed(nullptr, 0, true);
}

// A position in the compressed file, to be set against totalBytes(); it can also go back, because
// the zip is read by seeking.
qint64 XlsxReader::bytesRead() const
{
    return m_device->pos();
}

qint64 XlsxReader::totalBytes() const
{
    return m_device->size();
}

QString XlsxReader::description() const
{
    QString d = QStringLiteral("XLSX 工作簿，%1 个工作表").arg(m_sheets.size());
    if (m_hidden > 0)
        d += QStringLiteral("（另有 %1 个隐藏的工作表未读取）").arg(m_hidden);
    if (m_date1904)
        d += QStringLiteral("，1904 日期系统");
    return d;
}

} // namespace plat
