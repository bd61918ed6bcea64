/*
 * Keeps an ordered list of texts and converts it to and from delimited, comma-separated and
 * line-by-line text. Methods that alter m_items change it first and then call touch(), which emits
 * changed() at once or, inside an update bracket, leaves a pending mark for the closing
 * endUpdate(). Both delimited readers share splitDelimited, and commaText writes through
 * delimitedText on a temporary list, so quoting rules live in one reader and one writer.
 */
#include "platform/data/StringList.h"

namespace plat {

namespace {

// Control characters count as blanks too, but U+00A0 and other Unicode spaces do not.
bool isBlank(QChar c) { return c.unicode() <= 0x20; }

// Doubles quotes inside the text, which splitDelimited folds back into one.
QString quoted(const QString &s, QChar quote)
{
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    for (QChar c : s) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

} // namespace

StringList::StringList(QObject *parent) : QObject(parent) {}

StringList::StringList(const QStringList &items, QObject *parent) : QObject(parent), m_items(items) {}

void StringList::touch()
{
    if (m_updateCount > 0)
        m_pendingChange = true;
    else
        emit changed();
}

int StringList::add(const QString &s)
{
    m_items.append(s);
    touch();
    return int(m_items.size()) - 1;
}

void StringList::insert(int index, const QString &s)
{
    m_items.insert(index, s);
    touch();
}

void StringList::remove(int index)
{
    m_items.removeAt(index);
    touch();
}

// Equal text raises no notification; the test is case-sensitive whatever m_caseSensitive says.
void StringList::set(int index, const QString &s)
{
    if (m_items.at(index) == s)
        return;
    m_items[index] = s;
    touch();
}

void StringList::clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    touch();
}

// Notifies even if the new items equal the old ones.
void StringList::assign(const QStringList &items)
{
    m_items = items;
    touch();
}

void StringList::append(const QStringList &items)
{
    if (items.isEmpty())
        return;
    m_items.append(items);
    touch();
}

int StringList::indexOf(const QString &s) const
{
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).compare(s, cs) == 0)
            return i;
    }
    return -1;
}

// With a comma and double quotes, the text a b,"c ""d""", gives four items: a, b, c "d" and an
// empty one.
QStringList StringList::splitDelimited(const QString &text, QChar delimiter, QChar quote)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        // A quote groups only at the start of an item; later in an unquoted item it is plain text.
        // An unclosed quote takes the rest of the text.
        if (text[p] == quote) {
            // A quoted item runs to the next single quote; a doubled quote is one quote.
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    if (p + 1 < n && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text[p]) && text[p] != delimiter)
                ++p;
            // The item is empty when p already stands on a delimiter, as at the second comma of
            // a,,b.
            item = text.mid(start, p - start);
        }
        out.append(item);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            // A delimiter that ends the text still closes an (empty) item.
            if (p + 1 == n)
                out.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return out;
}

void StringList::setDelimitedText(const QString &text)
{
    m_items = splitDelimited(text, m_delimiter, m_quote);
    touch();
}

QString StringList::delimitedText() const
{
    // Without the pair of quotes, one empty item would be written just like an empty list.
    if (m_items.size() == 1 && m_items.first().isEmpty())
        return QString(2, m_quote);
    // A blank delimiter is read as blanks around items, so an empty item needs its quotes.
    const bool blankDelimiter = isBlank(m_delimiter);
    QString out;
    for (int i = 0; i < m_items.size(); ++i) {
        const QString &s = m_items.at(i);
        bool needsQuotes = blankDelimiter && s.isEmpty();
        for (QChar c : s) {
            if (isBlank(c) || c == m_delimiter || c == m_quote) {
                needsQuotes = true;
                break;
            }
        }
        if (i > 0)
            out += m_delimiter;
        out += needsQuotes ? quoted(s, m_quote) : s;
    }
    return out;
}

void StringList::setCommaText(const QString &text)
{
    m_items = splitDelimited(text, u',', m_quote);
    touch();
}

QString StringList::commaText() const
{
    // The temporary list leaves this list's delimiter alone; it starts with the default quote, so
    // the quote is carried over.
    StringList copy(m_items);
    copy.setQuoteChar(m_quote);
    copy.setDelimiter(u',');
    return copy.delimitedText();
}

// LF, CR and CR LF all end a line. A final line break opens no further item, so "a\r\nb\n" gives a
// and b.
void StringList::setText(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    m_items = lines;
    touch();
}

QString StringList::text() const
{
    QString out;
    for (const QString &s : m_items) {
        out += s;
        out += u'\n';
    }
    return out;
}

void StringList::beginUpdate()
{
    ++m_updateCount;
}

void StringList::endUpdate()
{
    // An unmatched call is ignored, which keeps the count from going negative.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0 && m_pendingChange) {
        // Cleared before the signal, so a slot that opens its own bracket starts with no pending
        // change.
        m_pendingChange = false;
        emit changed();
    }
}

} // namespace plat
