/*
 * Reads and rewrites one section of an ini file. findSection() splits the file into lines, follows
 * the headers, and returns the section's byte ranges together with its decoded values; read()
 * hands out the values, and update() lets a callback change them and splices the new section text
 * in at those ranges. update() holds a lock file over the whole read, change and write. Names and
 * values are encoded on the way out and decoded on the way in, so the two halves must be changed
 * together.
 */
#include "fundhost/app/IniSection.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace fundhost::app {

namespace {

bool plainKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-'
        || u == u'.';
}

// As QSettings writes names: "/" as "\", other characters than letters, digits and "_-."
// as %XX or %UXXXX.
QByteArray encodedName(const QString &name)
{
    // Characters with a meaning in the file are escaped as well: "=" becomes %3D, "]" %5D, "%" %25
    // and a real backslash %5C, which keeps it apart from "/". U+5E10 becomes %U5E10.
    QByteArray out;
    for (QChar c : name) {
        if (c == u'/')
            out += '\\';
        else if (plainKeyChar(c))
            out += char(c.unicode());
        else if (c.unicode() < 0x100)
            out += '%' + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reverses encodedName(). For "%U5E10" the bound i + 5 < 6 holds at i = 0, the four digits give
// 0x5E10, and i skips to the last of them. An escape that is cut short or has a bad digit stays as
// plain text.
QString decodedName(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += u'/';
        } else if (c == u'%' && i + 5 < text.size() && text[i + 1] == u'U') {
            int v = 0;
            bool ok = true;
            for (int k = 2; k < 6; ++k) {
                const int h = hexValue(text[i + k]);
                ok = ok && h >= 0;
                v = v * 16 + qMax(0, h);
            }
            if (ok) {
                out += QChar(char16_t(v));
                i += 5;
            } else {
                out += c;
            }
        } else if (c == u'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += QChar(char16_t(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray quoted(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            // Four digits, padded, because unquoted() takes up to four: U+0001 before an "a" is
            // written \x0001a, while \x1a would read back as U+001A.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out.toUtf8();
}

// A value as QSettings writes one: in quotes with escapes, or plain; nullopt when the text
// is no such value (an unclosed quote, something after the closing one).
std::optional<QString> unquoted(QStringView text)
{
    QString out;
    const bool inQuotes = text.startsWith(u'"');
    qsizetype i = inQuotes ? 1 : 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes && c == u'"')
            break;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'0': out += QChar(u'\0'); break;
        case u'x': {
            int v = 0, digits = 0;
            for (; digits < 4 && i + 1 < text.size() && hexValue(text[i + 1]) >= 0; ++digits)
                v = v * 16 + hexValue(text[++i]);
            if (digits == 0)
                return std::nullopt;
            out += QChar(char16_t(v));
            break;
        }
        default: out += text[i];
        }
    }
    if (inQuotes) {
        if (i >= text.size())
            return std::nullopt; // the closing quote is missing
        if (!text.mid(i + 1).trimmed().isEmpty())
            return std::nullopt;
    }
    return out;
}

struct Line {
    qsizetype begin, end; // bytes of the line, without its line break
};

QList<Line> linesOf(const QByteArray &bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    // "a\nb" gives {0,1} and {2,3}; a line break at the end of the file adds no empty line.
    while (start < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', start);
        if (nl < 0)
            nl = bytes.size();
        lines.append({start, nl});
        start = nl + 1;
    }
    return lines;
}

// The header's name when the line is "[name]". Any line that starts with "[" begins a new
// section, so that a broken header costs no one but its own section (which then has a name
// no user has).
std::optional<QString> headerName(const QByteArray &bytes, const Line &l)
{
    const QByteArray t = bytes.mid(l.begin, l.end - l.begin).trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    if (t.size() < 2 || !t.endsWith(']'))
        return QStringLiteral("\n[broken]");
    return decodedName(QString::fromUtf8(t.mid(1, t.size() - 2)));
}

struct Blocks {
    QList<QPair<qsizetype, qsizetype>> ranges; // the section's blocks, header to next header
    QMap<QString, QString> values;
    QString problem;
};

// Blocks of the same name are merged, and a key found twice keeps its last value. After a problem,
// values are no longer read but headers still are, so the ranges stay complete. One bad line
// empties the values as a whole.
Blocks findSection(const QByteArray &bytes, const QString &section)
{
    Blocks b;
    const QList<Line> lines = linesOf(bytes);
    bool inside = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const Line &l = lines[n];
        if (const std::optional<QString> name = headerName(bytes, l)) {
            if (inside)
                b.ranges.last().second = l.begin;
            inside = *name == section;
            // Ends at the file's end until a later header cuts it back: in "[A]\nk=1\n[B]\n" the
            // range of A becomes 0 to 8.
            if (inside)
                b.ranges.append({l.begin, bytes.size()});
            continue;
        }
        if (!inside || !b.problem.isEmpty())
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = QString(utf8(QByteArrayView(bytes).sliced(l.begin, l.end - l.begin))).trimmed();
        // hasError() counts only after the conversion above has run. Stateless makes a sequence
        // cut off by the line's end an error too.
        if (utf8.hasError()) {
            b.problem = QStringLiteral("第 %1 行不是 UTF-8 文本").arg(n + 1);
            continue;
        }
        if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
            continue;
        const qsizetype eq = text.indexOf(u'=');
        const std::optional<QString> value = eq > 0 ? unquoted(QStringView(text).mid(eq + 1).trimmed()) : std::nullopt;
        if (!value) {
            b.problem = QStringLiteral("第 %1 行无法识别").arg(n + 1);
            continue;
        }
        b.values.insert(decodedName(text.left(eq).trimmed()), *value);
    }
    if (!b.problem.isEmpty())
        b.values.clear();
    return b;
}

// QMap gives the keys in sorted order. The blank line at the end sets the section off from the
// next header.
QByteArray sectionText(const QString &section, const QMap<QString, QString> &values)
{
    QByteArray out = '[' + encodedName(section) + "]\n";
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out += encodedName(it.key()) + '=' + quoted(it.value()) + '\n';
    return out + '\n';
}

} // namespace

IniSection::IniSection(const QString &file, const QString &section) : m_file(file), m_section(section) {}

QMap<QString, QString> IniSection::read(QString *problem) const
{
    QFile f(m_file);
    // A file that cannot be opened reads as an empty section and leaves *problem untouched.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    Blocks b = findSection(f.readAll(), m_section);
    if (problem)
        *problem = b.problem;
    return b.values;
}

bool IniSection::update(const std::function<void(QMap<QString, QString> &)> &change, QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A file of its own, because commit() below replaces the ini file. Held until return, so two
    // writers cannot both start from the same old text. It is waited for up to 5 seconds, and one
    // older than 10 seconds may be taken as left behind.
    QLockFile lock(m_file + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return fail(QStringLiteral("设置文件 %1 正被其他程序写入").arg(m_file));

    QByteArray bytes;
    if (QFile f(m_file); f.exists()) {
        // Must fail here: going on with empty bytes would replace the whole file by this one
        // section. A missing file does leave bytes empty and is created.
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("无法读取 %1：%2").arg(m_file, f.errorString()));
        bytes = f.readAll();
    }
    Blocks b = findSection(bytes, m_section);
    change(b.values);

    // Every other byte stays: the first block of the section takes the new text, further
    // blocks of the same name go, and a new section goes at the end.
    QByteArray out;
    // No values left means no section: its header goes too.
    const QByteArray text = b.values.isEmpty() ? QByteArray() : sectionText(m_section, b.values);
    // With ranges 0 to 8 and 20 to 30 in 40 bytes, out is the new text, bytes 8 to 20, then 30 to
    // 40.
    qsizetype at = 0;
    for (qsizetype i = 0; i < b.ranges.size(); ++i) {
        out += bytes.mid(at, b.ranges[i].first - at);
        if (i == 0)
            out += text;
        at = b.ranges[i].second;
    }
    out += bytes.mid(at);
    if (b.ranges.isEmpty() && !text.isEmpty()) {
        // A blank line goes before the new section: a file ending in one line break gets one more,
        // one ending in none gets two.
        if (!out.isEmpty() && !out.endsWith("\n\n"))
            out += out.endsWith('\n') ? "\n" : "\n\n";
        out += text;
    }

    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_file, f.errorString()));
    f.write(out);
    if (!f.commit())
        return fail(QStringLiteral("无法写入 %1：%2").arg(m_file, f.errorString()));
    return true;
}

// A missing file gives an invalid time and size -1, which differs from an empty file's 0.
QPair<QDateTime, qint64> IniSection::stamp() const
{
    const QFileInfo info(m_file);
    return {info.exists() ? info.lastModified() : QDateTime(), info.exists() ? info.size() : -1};
}

} // namespace fundhost::app
