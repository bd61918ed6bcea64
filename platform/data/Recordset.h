#pragma once
// The client record set: typed columnar storage shared by clones, and a view (sort and
// filter as row-index vectors, never copies of rows) with its own cursor.
// Positions are 1-based; a record set at BOF or EOF has no current row.

#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <utility>

namespace plat {

// Storage types, one per persisted ADO type.
enum class FieldType {
    Boolean,
    Int8, Int16, Int32, Int64,
    UInt8, UInt16, UInt32, UInt64,
    Single, Double,
    Currency,                    // "number" in rowset XML: 4 decimals
    Decimal, Numeric, VarNumeric, // exact, precision up to 28
    Date, Time, DateTime,        // day numbers (Time: fraction only)
    Guid,                        // text "{XXXXXXXX-...}"
    Text,
    Binary,
};

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Text;
    int precision = 0;   // digits for exact numbers, else the type's default
    int scale = 0;       // numeric scale of exact numbers
    qint64 maxLength = -1; // characters or bytes, up to 2^32 - 2; -1 unknown / unlimited
    bool maybeNull = true;
    bool hidden = false; // hidden column ("rs:hidden")
    bool fixedLength = false;
};

// ADO's codes for an unknown position.
enum PositionCode { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

enum class LockType { Optimistic, ReadOnly };

// A value in its stored form, read without building a Variant: for walks over many rows
// (exports, totals) where a Variant per cell would cost more than the work itself. A text
// points into the record set's storage and stays valid while no clone changes the rows.
struct StoredValue {
    enum class Kind { Null, Boolean, Integer, Real, Decimal, Text, Binary };
    Kind kind = Kind::Null;
    qint64 integer = 0;                // Boolean (0 or 1), Integer
    double real = 0;                   // Single, Double; day numbers of Date, Time, DateTime
    Int128 units = 0;                  // Decimal, Currency, UInt64: units / 10^scale
    int scale = 0;
    QStringView text;                  // Text, Guid
    const QByteArray *bytes = nullptr; // Binary

    bool isNull() const { return kind == Kind::Null; }
    Decimal decimal() const { return Decimal(units, scale); }
};

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// A field of a record set seen through its current row, as ADO's Field object.
class RecordsetField {
public:
    RecordsetField(const Recordset *rs, int column) : m_rs(rs), m_column(column) {}
    int column() const { return m_column; }
    QString name() const;
    FieldType type() const;
    int numericScale() const;
    int precision() const;
    bool hidden() const;
    const FieldInfo &info() const;
    Variant value() const; // Null for a null value; DataError without a current row

private:
    const Recordset *m_rs;
    int m_column;
};

using Bookmark = qint64; // a row's identity in the shared storage

class Recordset {
public:
    // A new, empty, updatable record set with the given fields.
    explicit Recordset(const QList<FieldInfo> &fields = {});
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    static RecordsetPtr create(const QList<FieldInfo> &fields) { return std::make_shared<Recordset>(fields); }

    // Fields
    int fieldCount() const;
    const FieldInfo &fieldInfo(int column) const;
    QList<FieldInfo> fields() const;
    int fieldIndex(QStringView name) const; // without regard to case; -1 when missing
    RecordsetField field(int column) const;
    RecordsetField field(QStringView name) const; // DataError naming the field when missing

    // Rows in the view (after filter), cursor
    int recordCount() const;
    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // 1..recordCount, or adPosBOF / adPosEOF / adPosUnknown.
    int absolutePosition() const;
    // false (cursor unchanged) when pos is outside 1..recordCount.
    bool setAbsolutePosition(int pos);
    Bookmark bookmark() const;              // DataError without a current row
    bool setBookmark(Bookmark b);           // false when the row is not in the view
    int positionOfBookmark(Bookmark b) const; // 1-based view position or adPosUnknown

    // Values of the current row; DataError for an unknown field or no current row.
    Variant value(int column) const;
    Variant value(QStringView name) const;
    // Value by view position (1-based) without moving the cursor.
    Variant valueAt(int position, int column) const;
    bool isNullAt(int position, int column) const;
    // The same value in its stored form (see StoredValue).
    StoredValue storedValueAt(int position, int column) const;
    // Several columns of one position at once: out[i] is the value of columns[i].
    void storedValuesAt(int position, const int *columns, int count, StoredValue *out) const;
    // The row at a view position, without moving the cursor (DataError outside the view).
    Bookmark bookmarkAt(int position) const;
    // The same reads of a row named by its bookmark: walked by ascending bookmarks they read
    // the storage in order, whatever the view's sort. DataError for a row that is gone.
    Variant valueOf(Bookmark row, int column) const;
    StoredValue storedValueOf(Bookmark row, int column) const;
    // The smallest and largest non-null value of a column over the view (Null, Null when it
    // has none), in the order sorting gives (NaN after every number); numbers compare in
    // their stored form, so this costs no Variant per row.
    std::pair<Variant, Variant> columnRange(int column) const;

    // Editing (DataError on a read-only clone or for a value that does not convert to the
    // field's type; the row is then unchanged).
    void appendRow(const QList<Variant> &values); // becomes current; joins the view
    void setValue(int column, const Variant &v);
    void setValue(QStringView name, const Variant &v);
    void deleteCurrent(); // removed from the storage for every clone; cursor to next row
    void reserve(int rows);

    // "f1 ASC, f2 DESC"; empty clears. Stable; Nulls first ascending. DataError naming
    // the field when unknown, the record set unchanged. The cursor moves to the first row.
    QString sort() const;
    void setSort(const QString &sort);
    // ADO criteria: comparisons (=, <>, <, >, <=, >=, LIKE with * or %) of a field against
    // a number, 'text' or #date#, joined by AND / OR with parentheses; empty clears.
    // "= Null" and "<> Null" test for Null; any other comparison with a Null value is false.
    // Texts compare without regard to case, as ADO's filter does; AND binds tighter than OR.
    // DataError giving the position when it does not parse. The cursor moves to the first row.
    QString filter() const;
    void setFilter(const QString &criteria);

    // Shares the rows; has its own cursor and filter (none) and starts with this record
    // set's sort, so positions read the same rows until either side changes its order.
    RecordsetPtr clone(LockType lock = LockType::ReadOnly) const;
    LockType lockType() const;

    int storageRowCount() const; // rows in the shared storage, unfiltered
    std::size_t memoryUsage() const; // bytes held by the shared storage and this view

    struct Storage; // implementation, shared by clones
    struct View;

private:
    friend class RecordsetField;
    friend class RowsetXmlAccess;
    explicit Recordset(std::shared_ptr<Storage> storage);

    std::shared_ptr<Storage> m_storage;
    std::unique_ptr<View> m_view;
};

} // namespace plat
