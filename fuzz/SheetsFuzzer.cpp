// The sheet readers over any bytes. The first byte says how the rest is read:
//   0: as a file, CSV or XLSX by its content;
//   1: as a worksheet's XML, whole and in two pieces split where the second byte says;
//   2: as CSV, then written back as CSV (every field quoted) and read again.
// Every reading ends with its rows or a refusal that says why, never a crash; rows come in
// ascending order with no more columns than the limit; a worksheet read in pieces reads as
// it does whole; CSV cells read back as they were written.

#include "fuzz/FuzzSupport.h"
#include "platform/sheets/CsvReader.h"
#include "platform/sheets/XlsxParts_p.h"

#include <QBuffer>
#include <QStringList>

namespace {

plat::SheetLimits limits()
{
    plat::SheetLimits l;
    l.maxColumns = 512;
    l.maxPartBytes = 64 << 20;
    l.maxSharedStringBytes = 16 << 20;
    return l;
}

// Every row as one line of typed cells; refusals as "refused: message".
struct Rows {
    QStringList lines;
    qint64 last = 0;

    bool add(const plat::SheetRow &row)
    {
        if (row.number <= last)
            fuzz::finding("rows out of order", QString::number(row.number));
        last = row.number;
        if (row.cells.size() > std::size_t(limits().maxColumns))
            fuzz::finding("more columns than the limit");
        if (!row.cells.empty() && row.cells.back().type == plat::SheetCell::Type::Empty)
            fuzz::finding("a row ends in an empty cell");
        QString line = QString::number(row.number) + u':';
        for (const plat::SheetCell &c : row.cells)
            line += QString::number(int(c.type)) + c.text.toString() + u'\x1f';
        lines << line;
        return true;
    }
};

void refused(const plat::SheetError &e)
{
    if (e.message().isEmpty())
        fuzz::finding("refused without a reason");
}

void readFile(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    try {
        std::unique_ptr<plat::SheetReader> reader = plat::openSheetReader(&device, limits());
        for (int s = 0; s < reader->sheetCount(); ++s) {
            Rows rows;
            reader->readSheet(s, [&rows](const plat::SheetRow &r) { return rows.add(r); });
        }
    } catch (const plat::SheetError &e) {
        refused(e);
    }
}

QString readWorksheet(const QByteArray &xml, qsizetype split)
{
    const plat::sheets::SharedStrings strings{u"共享"_qs, {2}};
    const plat::SheetLimits l = limits();
    Rows rows;
    const plat::SheetRowSink sink = [&rows](const plat::SheetRow &r) { return rows.add(r); };
    try {
        plat::sheets::WorksheetPart part(u"sheet"_qs, strings, l, sink);
        part.feed(xml.constData(), split);
        part.feed(xml.constData() + split, xml.size() - split, true);
    } catch (const plat::SheetError &e) {
        refused(e);
        return u"refused"_qs;
    }
    return rows.lines.join(u'\n');
}

QList<QStringList> readCsv(const QByteArray &bytes, bool &ok)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    QList<QStringList> out;
    ok = true;
    try {
        plat::CsvReader reader(&device, limits());
        reader.readSheet(0, [&out](const plat::SheetRow &r) {
            QStringList cells;
            for (const plat::SheetCell &c : r.cells)
                cells << c.text.toString();
            out << cells;
            return true;
        });
    } catch (const plat::SheetError &e) {
        refused(e);
        ok = false;
    }
    return out;
}

void csvRoundTrip(const QByteArray &bytes)
{
    bool ok = false;
    const QList<QStringList> rows = readCsv(bytes, ok);
    if (!ok)
        return;
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        for (QString f : row)
            fields << u'"' + f.replace(u'"', u"\"\""_qs) + u'"';
        text += fields.join(u',') + u"\r\n"_qs;
    }
    if (QString::fromUtf8(text.toUtf8()) != text)
        return; // a lone surrogate of a UTF-16 file has no UTF-8 to be written as
    const QByteArray written = "\xEF\xBB\xBF" + text.toUtf8();
    const QList<QStringList> back = readCsv(written, ok);
    if (!ok)
        fuzz::finding("written CSV is refused", QString::fromUtf8(written));
    if (back != rows)
        fuzz::finding("CSV cells change on a round trip", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: readFile(rest); break;
    case 1: {
        const QByteArray xml = rest.mid(1);
        const qsizetype split = xml.isEmpty() ? 0 : qsizetype(static_cast<unsigned char>(rest[0])) % (xml.size() + 1);
        const QString whole = readWorksheet(xml, xml.size());
        if (readWorksheet(xml, split) != whole)
            fuzz::finding("a worksheet in two pieces reads otherwise", QString::fromUtf8(xml));
        break;
    }
    default: csvRoundTrip(rest);
    }
    return 0;
}
