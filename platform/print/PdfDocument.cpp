/*
 * Writes numbered PDF objects through a 64 KB buffer and remembers where each begins, so that
 * finish can list the positions in the cross-reference table. A position is the bytes already
 * handed to the device plus those still buffered. Objects do not nest: one is ended before the
 * next is begun, and writeStream, which begins and ends its own, is called between them. finish
 * comes last.
 */
#include "platform/print/PdfDocument.h"

#include <QIODevice>
#include <QUuid>

#include <zlib.h>

#include <cmath>
#include <cstdio>

namespace plat {

namespace {

constexpr qsizetype kBufferSize = 1 << 16;

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02.
void appendVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Moves at past the number read, so that repeated calls walk the array in order.
quint64 readVarint(const QByteArray &in, qsizetype &at)
{
    quint64 v = 0;
    for (int shift = 0; at < in.size(); shift += 7) {
        const auto b = quint8(in[at++]);
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

} // namespace

struct PdfDocument::Deflater {
    z_stream z{};
    bool ready = false;
    QByteArray out;

    Deflater() { ready = deflateInit(&z, Z_BEST_SPEED) == Z_OK; }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
    bool run(QByteArrayView data)
    {
        if (!ready || deflateReset(&z) != Z_OK)
            return false;
        // The bound is the worst case for this input, so a single deflate call with Z_FINISH can
        // reach the end of the stream.
        out.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            return false;
        out.resize(qsizetype(z.total_out));
        return true;
    }
};

PdfDocument::PdfDocument(QIODevice *out) : m_out(out), m_deflater(std::make_unique<Deflater>())
{
    m_buffer.reserve(kBufferSize + 1024);
    // The second line's bytes above 127 tell transfer programs the file is binary.
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::flushBuffer()
{
    if (m_buffer.isEmpty())
        return;
    if (ok() && m_out->write(m_buffer) != m_buffer.size())
        m_error = m_out->errorString().isEmpty() ? QStringLiteral("写入失败") : m_out->errorString();
    // Counted after an error too, so the buffer empties and positions keep rising; the first error
    // stays, since ok() then stops further writes to the device.
    m_written += m_buffer.size();
    m_buffer.clear();
}

void PdfDocument::write(QByteArrayView bytes)
{
    if (bytes.size() >= kBufferSize) {
        // What is buffered came earlier and has to reach the device first; the large block then
        // goes out without a copy.
        flushBuffer();
        if (ok() && m_out->write(bytes.data(), bytes.size()) != bytes.size())
            m_error = m_out->errorString().isEmpty() ? QStringLiteral("写入失败") : m_out->errorString();
        m_written += bytes.size();
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferSize)
        flushBuffer();
}

int PdfDocument::reserve()
{
    const int n = ++m_count;
    m_reserved.insert(n, -1);
    return n;
}

void PdfDocument::recordOffset(int number)
{
    // Taken before the object's head is written. The first object begins at 15, after the header;
    // if the next two begin at 120 and 500, the differences kept are 15, 105 and 380.
    const qint64 at = m_written + m_buffer.size();
    auto it = m_reserved.find(number);
    if (it != m_reserved.end()) {
        Q_ASSERT(*it < 0);
        *it = at;
    } else {
        Q_ASSERT(number > m_sequential);
        // No number is stored with the difference: finish relies on these objects rising in number
        // in the same order.
        appendVarint(m_offsets, quint64(at - m_lastOffset));
        m_lastOffset = at;
        m_sequential = number;
    }
    char head[32];
    const int n = std::snprintf(head, sizeof head, "%d 0 obj\n", number);
    write(QByteArrayView(head, n));
}

int PdfDocument::beginObject()
{
    const int n = ++m_count;
    recordOffset(n);
    return n;
}

void PdfDocument::beginObject(int reserved)
{
    Q_ASSERT(m_reserved.contains(reserved));
    recordOffset(reserved);
}

void PdfDocument::endObject()
{
    write("\nendobj\n");
}

int PdfDocument::writeStream(QByteArrayView entries, QByteArrayView data)
{
    const int n = beginObject();
    // Compressed before the dictionary is written, as that states the final length; if zlib fails,
    // the data goes out plain and without a Filter.
    const bool deflated = m_deflater->run(data);
    const QByteArrayView body = deflated ? QByteArrayView(m_deflater->out) : data;
    QByteArray dict = "<<";
    dict += entries.toByteArray();
    dict += "/Length " + QByteArray::number(body.size());
    if (deflated)
        dict += "/Filter/FlateDecode";
    dict += ">>\nstream\n";
    write(dict);
    write(body);
    write("\nendstream");
    endObject();
    return n;
}

bool PdfDocument::finish(int catalog, int info)
{
    const qint64 xref = m_written + m_buffer.size();
    write("xref\n0 " + QByteArray::number(m_count + 1) + "\n0000000000 65535 f \n");
    qsizetype at = 0;
    qint64 offset = 0;
    char line[40];
    for (int n = 1; n <= m_count; ++n) {
        auto it = m_reserved.constFind(n);
        if (it != m_reserved.constEnd()) {
            if (*it < 0) // reserved and never written: free
                std::snprintf(line, sizeof line, "0000000000 00001 f \n");
            else
                std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(*it));
        } else {
            offset += qint64(readVarint(m_offsets, at));
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
        }
        // Readers find an entry by multiplying its number, so each takes exactly 20 bytes, the
        // space before the newline included.
        write(QByteArrayView(line, 20));
    }
    const QByteArray id = QUuid::createUuid().toRfc4122().toHex();
    write("trailer\n<</Size " + QByteArray::number(m_count + 1) + "/Root " + QByteArray::number(catalog)
          + " 0 R/Info " + QByteArray::number(info) + " 0 R/ID[<" + id + "><" + id + ">]>>\nstartxref\n"
          + QByteArray::number(xref) + "\n%%EOF\n");
    flushBuffer();
    return ok();
}

QByteArray PdfDocument::textString(const QString &text)
{
    QByteArray out = "<FEFF";
    for (QChar c : text) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(c.unicode()));
        out.append(hex, 4);
    }
    out += '>';
    return out;
}

void PdfDocument::appendNumber(QByteArray &out, double value)
{
    // Whole thousandths avoid exponents and trailing zeros: 12.5 becomes 12500 and gives 12.5,
    // 0.05 becomes 50 and gives 0.05, and -0.0004 rounds to 0 and gets no sign.
    qint64 v = std::llround(value * 1000);
    if (v < 0) {
        out += '-';
        v = -v;
    }
    char digits[24];
    int n = 0;
    qint64 whole = v / 1000;
    int frac = int(v % 1000);
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        out += digits[--n];
    if (frac != 0) {
        out += '.';
        out += char('0' + frac / 100);
        frac %= 100;
        if (frac != 0) {
            out += char('0' + frac / 10);
            frac %= 10;
            if (frac != 0)
                out += char('0' + frac);
        }
    }
}

} // namespace plat
