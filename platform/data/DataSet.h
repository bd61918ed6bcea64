#pragma once
// The data set over a record set, as the platform's ADO data set: fields with display
// formats, a current record (RecNo), Locate, bookmarks, nested DisableControls, a sort
// string, and a DataSource through which controls hear about changes.
//
// A decimal field read through a Field gives a currency value (Decimal rounded to four
// places), as the platform's BCD field does; the record set itself keeps the exact value.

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
    Field(DataSet *owner, int index, const FieldDef &def);

    DataSet *dataSet() const { return m_owner; }
    int index() const { return m_index; }
    QString fieldName() const { return m_def.name; }
    DataType dataType() const { return m_def.dataType; }
    const FieldDef &def() const { return m_def; }

    QString displayLabel() const;
    void setDisplayLabel(const QString &s) { m_label = s; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }

    // ",##0.00", "0.000", "#,##0" and the like for numbers; date formats ("yyyy-mm-dd",
    // "hh:nn:ss") for dates. Empty: the platform's default text.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &f);

    // Values of the data set's active record (the current one, or the painted one while a
    // PaintRecordScope is open). DataError when the data set is closed or empty.
    Variant value() const;
    bool isNull() const;
    QString asString() const;   // "" for Null
    qint64 asInteger() const;   // 0 for Null
    double asFloat() const;
    bool asBoolean() const;
    QString displayText() const; // formatted with displayFormat

    // The same for the record at a 1-based RecNo, without touching the active record.
    Variant valueAt(int recNo) const;
    QString displayTextAt(int recNo) const;

    // Formats a value as displayText() would.
    QString format(const Variant &v) const;

private:
    DataSet *m_owner;
    int m_index;
    FieldDef m_def;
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

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b); // DataError when the row is gone

    // Fields (rebuilt whenever the data set opens over a record set).
    int fieldCount() const;
    Field *field(int index) const;
    Field *findField(const QString &name) const;   // without regard to case; nullptr if none
    Field *fieldByName(const QString &name) const; // DataError "Field 'x' not found"
    Variant fieldValues(const QString &name) const;
    const QList<FieldDef> &fieldDefs() const { return m_defs; }
    const FieldDef *findFieldDef(const QString &name) const;

    // First record from the start whose fields (";"-separated names) hold the values (a
    // plain value for one field, an Array for several). Texts compare without regard to
    // case with loCaseInsensitive; loPartialKey matches text prefixes. Found: it becomes
    // current. DataError for an unknown field.
    bool locate(const QString &keyFields, const Variant &keyValues, unsigned options = 0);

    // The record set's sort string ("vc_zqdm", "a DESC, b"); the current record is kept.
    QString sort() const;
    void setSort(const QString &sort);

    // Nested: controls hear nothing until the outermost enableControls, which then tells
    // them the whole data changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // The painted record: while set, fields read record recNo and recNo() reports it.
    int activeRecordOverride() const { return m_paintRecNo; }

signals:
    void dataChanged();     // opened, closed, new record set, sort: controls rebuild
    void recordChanged();   // the current record moved
    void fieldsChanged();   // display formats, labels, visibility

private:
    friend class Field;
    friend class PaintRecordScope;
    void rebuildFields();
    void notifyData();
    void notifyRecord();
    int activeRecNo() const;

    RecordsetPtr m_rs;
    bool m_active = false;
    QList<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_disableCount = 0;
    bool m_pendingData = false;
    bool m_pendingRecord = false;
    int m_paintRecNo = 0;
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
