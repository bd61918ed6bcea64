#pragma once
// The platform's string list: an ordered list of texts with the platform's delimited-text
// reader and update brackets that batch change notifications.

#include <QObject>
#include <QStringList>

namespace plat {

class StringList : public QObject {
    Q_OBJECT
public:
    explicit StringList(QObject *parent = nullptr);
    StringList(const QStringList &items, QObject *parent = nullptr);

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString &at(int i) const { return m_items.at(i); }
    QString operator[](int i) const { return m_items.at(i); }
    const QStringList &items() const { return m_items; }

    int add(const QString &s); // returns the new index
    void insert(int index, const QString &s);
    void remove(int index);
    void set(int index, const QString &s);
    void clear();
    void assign(const QStringList &items);
    void append(const QStringList &items);
    // Case-insensitive unless setCaseSensitive(true), as the platform's list does.
    int indexOf(const QString &s) const;

    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }

    QChar delimiter() const { return m_delimiter; }
    void setDelimiter(QChar d) { m_delimiter = d; }
    QChar quoteChar() const { return m_quote; }
    void setQuoteChar(QChar q) { m_quote = q; }

    // Reading: items are separated by the delimiter and also by blanks (any character up to
    // U+0020); double quotes group a text that holds delimiters or blanks, a doubled quote
    // inside stands for one. Two delimiters in a row give an empty item. Replaces the items.
    void setDelimitedText(const QString &text);
    // Writing: items joined by the delimiter, quoted when they hold a delimiter, blank or
    // quote, and empty ones too when the delimiter is a blank.
    QString delimitedText() const;
    void setCommaText(const QString &text); // with ',' as delimiter
    QString commaText() const;
    // One item per line.
    void setText(const QString &text);
    QString text() const;

    // Update brackets nest; changes inside them raise one changed() when the last closes.
    void beginUpdate();
    void endUpdate();
    int updateCount() const { return m_updateCount; }

    // Splits text as setDelimitedText does.
    static QStringList splitDelimited(const QString &text, QChar delimiter, QChar quote = u'"');

signals:
    void changed();

private:
    void touch();

    QStringList m_items;
    QChar m_delimiter = u',';
    QChar m_quote = u'"';
    bool m_caseSensitive = false;
    int m_updateCount = 0;
    bool m_pendingChange = false;
};

// Scope guard for an update bracket.
class UpdateBracket {
public:
    explicit UpdateBracket(StringList &list) : m_list(list) { m_list.beginUpdate(); }
    ~UpdateBracket() { m_list.endUpdate(); }
    UpdateBracket(const UpdateBracket &) = delete;
    UpdateBracket &operator=(const UpdateBracket &) = delete;

private:
    StringList &m_list;
};

} // namespace plat
