#pragma once
// The list a Qt developer would write for the same answer, without our platform: an XML
// reader over the rowset text into one typed vector per column, shown through a
// QAbstractTableModel. Integers and decimals become qint64 and double, texts QString;
// amounts with two decimals and group separators, as the holdings window shows them.
// The reader is Qt's QXmlStreamReader or pugixml's document (the text handed over as
// UTF-16, converted by pugixml itself), elements known by their names without prefixes.

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <limits>

namespace bench {

class QtTableModelPeer : public QAbstractTableModel {
public:
    enum class Reader { QXmlStream, Pugixml };
    explicit QtTableModelPeer(Reader reader = Reader::QXmlStream) : m_reader(reader) {}

    // Replaces the rows with those of the answer inside one model reset; false when the text
    // is no rowset.
    bool load(const QString &xml);

    // The fields whose numbers are shown as amounts.
    void setAmountFields(const QSet<QString> &names) { m_amounts = names; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    enum class Kind { Integer, Real, Text };
    static constexpr qint64 NullInteger = std::numeric_limits<qint64>::min();
    struct Column {
        QString name;
        Kind kind = Kind::Text;
        bool amount = false;
        QList<qint64> integers; // NullInteger for Null
        QList<double> reals;    // NaN for Null
        QList<QString> texts;   // a null QString for Null
    };
    static Kind kindOf(QStringView type);
    bool parse(const QString &xml);
    bool parsePugixml(const QString &xml); // in PugixmlParse.cpp

    Reader m_reader;
    QList<Column> m_columns;
    int m_rows = 0;
    QSet<QString> m_amounts;
    QLocale m_locale{QLocale::English, QLocale::UnitedStates};
};

} // namespace bench
