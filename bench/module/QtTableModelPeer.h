#pragma once
// The list a Qt developer would write for the same answer, without our platform: a
// QXmlStreamReader over the rowset text into one typed vector per column, shown through a
// QAbstractTableModel. Integers and decimals become qint64 and double, texts QString;
// amounts with two decimals and group separators, as the holdings window shows them.

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

#include <limits>

namespace bench {

class QtTableModelPeer : public QAbstractTableModel {
public:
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
    bool parse(const QString &xml);

    QList<Column> m_columns;
    int m_rows = 0;
    QSet<QString> m_amounts;
    QLocale m_locale{QLocale::English, QLocale::UnitedStates};
};

} // namespace bench
