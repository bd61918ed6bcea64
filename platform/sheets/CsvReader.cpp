/*
 * Turns the bytes of a CSV file into rows of text cells in two stages. Constructing a CsvReader
 * settles the encoding and then the separator, and keeps just the outcome in members. readSheet
 * then goes back to the first byte after any byte-order mark, decodes chunk by chunk and feeds a
 * Parser, which hands the records to the caller's sink. Decoder and parser both carry their state
 * from one chunk to the next. Input that cannot be used is thrown as SheetError, while a false
 * result means that the sink stopped the reading.
 */
#include "platform/sheets/CsvReader.h"

#include "platform/sheets/TextEncoding_p.h"

#include <QStringDecoder>

namespace plat {

namespace {

constexpr qint64 kChunk = 1 << 20;
// Enough of the file's start to hold a title row of any sensible width.
constexpr qint64 kHeadBytes = 64 << 10;

QString separatorName(QChar c)
{
    switch (c.unicode()) {
    case u',': return QStringLiteral("逗号分隔");
    case u';': return QStringLiteral("分号分隔");
    case u'\t': return QStringLiteral("制表符分隔");
    default: return QStringLiteral("以“%1”分隔").arg(c);
    }
}

QStringDecoder decoderFor(CsvReader::Encoding e)
{
    switch (e) {
    case CsvReader::Encoding::Utf8: return QStringDecoder(QStringConverter::Utf8);
    case CsvReader::Encoding::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE);
    case CsvReader::Encoding::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE);
    case CsvReader::Encoding::Gb18030: break;
    }
    // Asked for by name, because QStringConverter::Encoding has no value for it.
    return QStringDecoder("GB18030");
}

QString encodingName(CsvReader::Encoding e)
{
    switch (e) {
    case CsvReader::Encoding::Utf8: return QStringLiteral("UTF-8");
    case CsvReader::Encoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case CsvReader::Encoding::Utf16BE: return QStringLiteral("UTF-16BE");
    case CsvReader::Encoding::Gb18030: break;
    }
    return QStringLiteral("GB18030");
}

} // namespace

// The records of decoded text, fed in chunks; a field or a line break may be split between
// two chunks.
class CsvReader::Parser {
public:
    Parser(QChar separator, bool skipFirst, const SheetLimits &limits, const SheetRowSink &sink)
        : m_sep(separator), m_skip(skipFirst), m_limits(limits), m_sink(sink)
    {
    }

    // False when the sink stopped the reading.
    bool feed(QStringView text)
    {
        const QChar *p = text.data();
        const QChar *const end = p + text.size();
        while (p < end) {
            // A CR has already ended its record, so an LF right after it is dropped here. As a
            // member, the flag also covers a CR that was the last character of the previous chunk;
            // without it each CR LF would add a blank record.
            if (m_afterCR) {
                m_afterCR = false;
                if (*p == u'\n') {
                    ++p;
                    continue;
                }
            }
            switch (m_state) {
            case State::FieldStart:
                if (*p == u'"') {
                    m_state = State::Quoted;
                    ++p;
                } else {
                    // p stays where it is, so the next pass reads this same character as the
                    // field's content, or as the separator or line break that ends an empty field.
                    m_state = State::Unquoted;
                }
                break;
            case State::Unquoted: {
                const QChar *q = p;
                // A quote does not stop the scan: once a field has begun without one, ab"c is kept
                // as it stands.
                while (q < end && *q != m_sep && *q != u'\r' && *q != u'\n' && *q != u'\0')
                    ++q;
                append(p, q);
                p = q;
                // The chunk ran out inside the field. The state is left alone, and the next feed
                // goes on appending to the same field.
                if (p == end)
                    break;
                const QChar c = *p++;
                if (c == m_sep) {
                    endField();
                    m_state = State::FieldStart;
                } else if (c == u'\0') {
                    nul();
                } else {
                    m_afterCR = c == u'\r';
                    endField();
                    if (!endRecord())
                        return false;
                }
                break;
            }
            case State::Quoted: {
                const QChar *q = p;
                // Separators and line breaks are not looked for here, which makes them part of a
                // quoted field.
                while (q < end && *q != u'"' && *q != u'\0')
                    ++q;
                append(p, q);
                p = q;
                if (p == end)
                    break;
                if (*p++ == u'\0')
                    nul();
                m_state = State::QuoteSeen;
                break;
            }
            case State::QuoteSeen:
                // A doubled quote is one quote; anything else ends the quoted part, and what
                // follows up to the separator is kept, as spreadsheet programs read it.
                if (*p == u'"') {
                    // In the field "a""b" the second of the inner quotes is stored here and
                    // reading returns to Quoted, which gives a"b.
                    append(p, p + 1);
                    ++p;
                    m_state = State::Quoted;
                } else {
                    m_state = State::Unquoted;
                }
                break;
            }
        }
        return true;
    }

    // Closes a last record that has no line break after it. After "x,y" the state is Unquoted;
    // after "x," it is FieldStart with one field in m_bounds, and the empty second field is added.
    // With a final line break, or no text, there are no bounds and no record is added.
    bool finish()
    {
        if (m_state == State::Quoted)
            throw SheetError(QStringLiteral("第 %1 行的引号未闭合，文件可能不完整").arg(m_record), m_record);
        if (m_state != State::FieldStart || !m_bounds.empty()) {
            endField();
            return endRecord();
        }
        return true;
    }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteSeen };

    void append(const QChar *from, const QChar *to)
    {
        if (from == to)
            return;
        m_row.append(from, to - from);
        // Checked as the text arrives, so an unclosed quote fails soon after the limit instead of
        // gathering the rest of the file. The message counts columns from 1, the error's own
        // column number from 0.
        if (m_row.size() - m_fieldStart > m_limits.maxCellChars)
            throw SheetError(QStringLiteral("第 %1 行第 %2 列的内容超过 %3 个字符（引号未闭合？）")
                                 .arg(m_record)
                                 .arg(m_bounds.size() / 2 + 1)
                                 .arg(m_limits.maxCellChars),
                             m_record, int(m_bounds.size() / 2));
    }

    [[noreturn]] void nul() const
    {
        throw SheetError(QStringLiteral("第 %1 行含有空字符（NUL），这不是文本文件").arg(m_record), m_record);
    }

    // Notes where the field lies in m_row, which holds no separators. The record ab,,c leaves abc
    // in m_row and 0,2, 2,2, 2,3 in m_bounds.
    void endField()
    {
        m_bounds.push_back(m_fieldStart);
        m_bounds.push_back(m_row.size());
        m_fieldStart = m_row.size();
        if (qsizetype(m_bounds.size() / 2) > m_limits.maxColumns)
            throw SheetError(QStringLiteral("第 %1 行超过 %2 列").arg(m_record).arg(m_limits.maxColumns), m_record);
        m_state = State::FieldStart;
    }

    bool endRecord()
    {
        bool go = true;
        if (m_skip) {
            m_skip = false; // the "sep=" line: no row of the table
        } else {
            // Finds the last field that has text, so empty fields at the end are cut: a,,b,, gives
            // three cells. A record with no text at all leaves -1 and is not passed to the sink,
            // but it still counts in m_record.
            qsizetype last = -1;
            for (qsizetype i = 0; i < qsizetype(m_bounds.size() / 2); ++i)
                if (m_bounds[std::size_t(2 * i + 1)] > m_bounds[std::size_t(2 * i)])
                    last = i;
            if (last >= 0) {
                m_cells.resize(std::size_t(last + 1));
                for (qsizetype i = 0; i <= last; ++i) {
                    const qsizetype from = m_bounds[std::size_t(2 * i)], to = m_bounds[std::size_t(2 * i + 1)];
                    SheetCell &c = m_cells[std::size_t(i)];
                    c.type = to > from ? SheetCell::Type::Text : SheetCell::Type::Empty;
                    // The cell is a view into m_row, which is emptied below, so the sink must copy
                    // what it wants to keep after it returns.
                    c.text = QStringView(m_row).mid(from, to - from);
                }
                go = m_sink(SheetRow{m_record, m_cells});
            }
            if (++m_record > m_limits.maxRows)
                throw SheetError(QStringLiteral("文件超过 %1 行").arg(m_limits.maxRows), m_record);
        }
        m_row.resize(0);
        m_bounds.clear();
        m_fieldStart = 0;
        m_state = State::FieldStart;
        return go;
    }

    const QChar m_sep;
    bool m_skip;
    // The limits and the sink are held by reference and must outlive the parser, as they do in
    // readSheet.
    const SheetLimits &m_limits;
    const SheetRowSink &m_sink;
    State m_state = State::FieldStart;
    bool m_afterCR = false;
    QString m_row;                     // the record's fields, one after another
    std::vector<qsizetype> m_bounds;   // start and end of every field in m_row
    qsizetype m_fieldStart = 0;
    std::vector<SheetCell> m_cells;
    qint64 m_record = 1;
};

CsvReader::CsvReader(QIODevice *device, const SheetLimits &limits) : m_device(device), m_limits(limits)
{
    // The order matters: detectEncoding uses m_size for its length check, and detectSeparator
    // needs the encoding and the mark's length to decode the file's start.
    m_size = device->size();
    detectEncoding();
    detectSeparator();
}

void CsvReader::detectEncoding()
{
    if (!m_device->seek(0))
        throw SheetError(QStringLiteral("无法读取文件：%1").arg(m_device->errorString()));
    const QByteArray head = m_device->peek(4);
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_bomLength = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = head.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        m_bomLength = 2;
        // UTF-16 is made of two-byte units, so 7 bytes with the mark leave 5 and are refused.
        if ((m_size - m_bomLength) % 2 != 0)
            throw SheetError(QStringLiteral("文件标明为 UTF-16 编码，但长度不是偶数个字节，文件可能不完整"));
        return;
    }

    // Valid UTF-8 throughout is UTF-8; anything else must be GB18030.
    sheets::Utf8Check utf8;
    QByteArray buf(kChunk, Qt::Uninitialized);
    m_device->seek(m_bomLength);
    for (qint64 n; (n = m_device->read(buf.data(), kChunk)) > 0;)
        if (!utf8.feed(QByteArrayView(buf.data(), n)))
            break;
    // m_encoding already holds Utf8 from its initializer, so nothing has to be set.
    if (utf8.complete())
        return;
    if (m_bomLength > 0)
        throw SheetError(QStringLiteral("文件标明为 UTF-8 编码，但含有不是 UTF-8 的字节"));
    sheets::Gb18030Check gb;
    // A file with a mark has returned or thrown by now, so the second check starts at byte 0.
    m_device->seek(0);
    for (qint64 n; (n = m_device->read(buf.data(), kChunk)) > 0;)
        if (!gb.feed(QByteArrayView(buf.data(), n)))
            break;
    if (!gb.complete())
        throw SheetError(QStringLiteral("文件既不是 UTF-8 也不是 GB18030 编码的文本"));
    m_encoding = Encoding::Gb18030;
}

void CsvReader::detectSeparator()
{
    m_device->seek(m_bomLength);
    QStringDecoder decoder = decoderFor(m_encoding);
    const QString head = decoder.decode(m_device->read(kHeadBytes));
    qsizetype lineEnd = head.indexOf(u'\n');
    const qsizetype cr = head.indexOf(u'\r');
    if (cr >= 0 && (lineEnd < 0 || cr < lineEnd))
        lineEnd = cr;
    const QStringView firstLine = QStringView(head).left(lineEnd < 0 ? head.size() : lineEnd);
    // The line must be exactly five characters long: sep=; sets the semicolon, and readSheet then
    // has the parser skip that record. A quote or NUL is not accepted, because the parser gives
    // both a meaning of their own.
    if (firstLine.size() == 5 && firstLine.startsWith(u"sep=", Qt::CaseInsensitive) && firstLine[4] != u'"'
        && firstLine[4] != u'\0') {
        m_separator = firstLine[4];
        m_separatorLine = true;
        return;
    }
    // The first record, quotes respected (a title may hold a line break).
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : head) {
        // A doubled quote flips the flag twice and so leaves it as it was.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n' || c == u'\r')
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    // The comma wins a tie with either of the others, and the tab wins a tie with the semicolon.
    // With 1 comma, 3 semicolons and 3 tabs the separator is the tab; with 4 semicolons it is the
    // semicolon.
    if (tabs > commas && tabs >= semicolons)
        m_separator = u'\t';
    else if (semicolons > commas)
        m_separator = u';';
}

bool CsvReader::readSheet(int index, const SheetRowSink &sink)
{
    if (index != 0)
        throw SheetError(QStringLiteral("CSV 文件只有一个表"));
    if (!m_device->seek(m_bomLength))
        throw SheetError(QStringLiteral("无法读取文件：%1").arg(m_device->errorString()));
    // Decoder and parser are made anew for each call, which with the seek above lets the sheet be
    // read again from the start.
    QStringDecoder decoder = decoderFor(m_encoding);
    Parser parser(m_separator, m_separatorLine, m_limits, sink);
    QByteArray buf(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = m_device->read(buf.data(), kChunk);
        if (n < 0)
            throw SheetError(QStringLiteral("无法读取文件：%1").arg(m_device->errorString()));
        if (n == 0)
            break;
        const QString text = decoder.decode(QByteArrayView(buf.data(), n));
        // UTF-16 was accepted on its mark and an even length alone, so this is where its content
        // is first checked.
        if (decoder.hasError())
            throw SheetError(QStringLiteral("文件含有无法按 %1 解码的字节").arg(encodingName(m_encoding)));
        if (!parser.feed(text))
            return false;
    }
    return parser.finish();
}

qint64 CsvReader::bytesRead() const
{
    // The device's position moves on a whole chunk at a time, so progress taken from it runs ahead
    // of the rows given to the sink.
    return m_device->pos();
}

QString CsvReader::description() const
{
    QString e = encodingName(m_encoding);
    if (m_encoding == Encoding::Utf8 && m_bomLength > 0)
        e += QStringLiteral("（带 BOM）");
    return QStringLiteral("CSV，%1，%2").arg(e, separatorName(m_separator));
}

} // namespace plat
