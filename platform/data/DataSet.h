#pragma once
// The data set over a record set, as the platform's ADO data set: fields with display
// formats, a current record (RecNo), Locate, bookmarks, nested DisableControls, a sort
// string, and a DataSource through which controls hear about changes.
//
// A decimal field read through a Field gives a currency value (Decimal rounded to four
// places), as the platform's BCD field does; the record set itself keeps the exact value.
//
// Hidden columns of the record set have a FieldDef (with faHiddenCol) but no Field, as on
// the platform: read them from the record set. Field objects belong to the data set; a
// pointer stays valid for the data set's life, and a field of the same name is the same
// object after a reopen (with its label, format and visibility reset). Controls re-read
// the field list on dataChanged.

#include "Recordset.h"
#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace plat {

class DataSet;

// Field data types of the data set.
enum class DataType {
    Unknown,
    Boolean,
    SmallInt, Integer, LargeInt, Word,
    Float, Currency,
    BCD,        // every exact decimal of the record set, whatever its scale
    Date, Time, DateTime,
    Guid,
    WideString,
    Bytes,
};

// Integers, floats, currency and decimals: the types whose values are numbers.
bool isNumeric(DataType t);

// Field-definition attributes.
enum FieldAttribute : unsigned {
    faHiddenCol = 1u << 0,
    faReadonly = 1u << 1,
    faRequired = 1u << 2,
    faFixed = 1u << 3,
};

struct FieldDef {
    QString name;
    DataType dataType = DataType::Unknown;
    int size = 0;       // characters for texts, scale for BCD
    int precision = 0;
    unsigned attributes = 0;
};

class Field {
public:
    // column: the record set's column (defaults to index).
    Field(DataSet *owner, int index, const FieldDef &def, int column = -1);

    DataSet *dataSet() const { return m_owner; }
    int index() const { return m_index; }
    QString fieldName() const { return m_def.name; }
    DataType dataType() const { return m_def.dataType; }
    const FieldDef &def() const { return m_def; }
    // The record set's column; -1 once the field left the field list (closed or reopened
    // over a record set without it): reads then give DataError.
    int recordsetColumn() const { return m_column; }

    QString displayLabel() const; // the field name unless set
    void setDisplayLabel(const QString &s);
    bool visible() const { return m_visible; }
    void setVisible(bool v);

    // ",##0.00", "0.000", "#,##0" and the like for numbers (sections "pos;neg;zero",
    // literals in quotes, half away from zero, exact on decimals); date formats
    // ("yyyy-mm-dd", "hh:nn:ss") for dates. Empty: the platform's default text. Ignored
    // for texts and booleans.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &f);

    // Values of the data set's active record (the current one, or the painted one while a
    // PaintRecordScope is open). DataError when the data set is closed or empty.
    Variant value() const;
    bool isNull() const;
    QString asString() const;   // the default text (no display format); "" for Null
    qint64 asInteger() const;   // 0 for Null; numbers rounded half away from zero
    double asFloat() const;
    bool asBoolean() const;
    QString displayText() const; // formatted with displayFormat

    // The same for the record at a 1-based RecNo, without touching the active record.
    Variant valueAt(int recNo) const;
    QString displayTextAt(int recNo) const;

    // Formats a value as displayText() would, and gives its default text as asString() would.
    QString format(const Variant &v) const;
    QString plainText(const Variant &v) const;
    // For a field of exact numbers (integers, currency, decimals): for each k from 0 to
    // maxIntegerDigits, the longest run of digits that format() or plainText() can give for a
    // value stored below 10^k in magnitude; a text with a longer run is in neither. Empty for
    // other fields and for formats without such a bound (see digitRunBounds).
    QList<int> digitRunBounds(int maxIntegerDigits) const;

private:
    friend class DataSet;
    void changed();
    QString textOf(const Variant &v, const QString &format) const;

    DataSet *m_owner;
    int m_index;
    FieldDef m_def;
    int m_column;
    QString m_label;
    QString m_displayFormat;
    bool m_visible = true;
};

enum LocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Giving a record set opens the data set over it (nullptr closes it). The data set
    // shares the record set: its cursor is the data set's current record.
    RecordsetPtr recordset() const { return m_rs; }
    void setRecordset(RecordsetPtr rs);

    bool active() const;
    void setActive(bool on); // opening needs a record set (DataError otherwise)
    void open() { setActive(true); }
    void close() { setActive(false); }
    bool isEmpty() const; // true when closed too

    // Navigation on a closed data set gives DataError.
    int recordCount() const; // 0 when closed
    // 1-based current record; -1 when closed or empty. While a PaintRecordScope is open,
    // the painted record's number.
    int recNo() const;
    void setRecNo(int recNo); // ignored outside 1..recordCount
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;

    Bookmark bookmark() const; // -1 when there is no current record
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b); // DataError when the row is gone

    // Fields (rebuilt whenever the data set opens over a record set).
    int fieldCount() const;
    Field *field(int index) const; // DataError outside 0..fieldCount-1
    Field *findField(const QString &name) const;   // without regard to case; nullptr if none
    Field *fieldByName(const QString &name) const; // DataError "Field 'x' not found"
    Variant fieldValues(const QString &name) const;
    const QList<FieldDef> &fieldDefs() const { return m_defs; }
    const FieldDef *findFieldDef(const QString &name) const;

    // First record from the start whose fields (";"-separated names) hold the values (a
    // plain value for one field, an Array for several). Texts compare without regard to
    // case with loCaseInsensitive; loPartialKey matches text prefixes; numbers by value;
    // Null matches Null. The record set's exact values are compared, so hidden columns
    // and keys read from the record set locate too. Found: it becomes current; not found:
    // the position stays. DataError for an unknown field or a closed data set.
    bool locate(const QString &keyFields, const Variant &keyValues, unsigned options = 0);
    // For each key, the RecNo at which locate(keyFields, key, options) would find it (0 when
    // it would not): one pass over the records instead of one per key. The current record
    // stays; the errors are locate's.
    QList<int> locateAll(const QString &keyFields, const QList<Variant> &keys, unsigned options = 0) const;

    // The record set's sort string ("vc_zqdm", "a DESC, b"); the current record is kept
    // when it is still in the view, else the first record becomes current.
    QString sort() const;
    void setSort(const QString &sort);

    // Tells controls that the record set's rows changed behind the data set's back.
    void resync();

    // Nested: controls hear nothing until the outermost enableControls, which then tells
    // them the whole data changed (one dataChanged) when anything happened meanwhile:
    // a notification, or another record set, count or current record.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // The painted record: while set, fields read record recNo and recNo() reports it.
    int activeRecordOverride() const { return m_paintRecNo; }

signals:
    void dataChanged();     // opened, closed, new record set, sort: controls rebuild (and
                            // re-read the current record)
    void recordChanged();   // the current record moved
    void fieldsChanged();   // display formats, labels, visibility

private:
    friend class Field;
    friend class PaintRecordScope;
    void rebuildFields();
    void retireFields();
    void notifyData();
    void notifyRecord();
    void notifyFields();
    int activeRecNo() const;
    int cursorPos() const; // the record set's position, or 0 without a current row
    void checkActive(const char *operation) const;
    void moved(int oldPos); // recordChanged when the cursor moved
    const Recordset &readable(const Field &f) const;

    RecordsetPtr m_rs;
    bool m_active = false;
    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<std::unique_ptr<Field>> m_retired; // kept so old pointers stay safe
    int m_disableCount = 0;
    bool m_pendingData = false;
    bool m_pendingRecord = false;
    int m_paintRecNo = 0;
    bool m_bof = true;
    bool m_eof = true;
    // What controls saw when they were disabled.
    const Recordset *m_seenRs = nullptr;
    int m_seenCount = 0;
    int m_seenPos = 0;
};

// Makes a record the data set's active record for painting, restoring the previous one.
class PaintRecordScope {
public:
    PaintRecordScope(DataSet &ds, int recNo);
    ~PaintRecordScope();
    PaintRecordScope(const PaintRecordScope &) = delete;
    PaintRecordScope &operator=(const PaintRecordScope &) = delete;

private:
    DataSet &m_ds;
    int m_saved;
};

// Scope guard for DisableControls / EnableControls.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet *ds) : m_ds(ds) { if (m_ds) m_ds->disableControls(); }
    ~ControlsDisabled() { if (m_ds) m_ds->enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    QPointer<DataSet> m_ds;
};

// Links controls to a data set and passes its notifications on.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    DataSet *dataSet() const { return m_ds; }
    void setDataSet(DataSet *ds); // follows the data set's destruction (becomes nullptr)

signals:
    void dataSetChanged(); // another data set was bound
    void dataChanged();
    void recordChanged();
    void fieldsChanged();

private:
    QPointer<DataSet> m_ds;
    QList<QMetaObject::Connection> m_links;
};

} // namespace plat
