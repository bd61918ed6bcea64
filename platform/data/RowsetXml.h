#pragma once
// ADO's published XML persistence format for record sets ("rowset XML"): an s:Schema with
// one s:AttributeType per field and the rows as z:row elements inside rs:data, one
// attribute per non-null value (an absent attribute is Null).
//
// The reader takes everything ADO writes in that format: every persisted data type, the
// type on the attribute type or in a nested s:datatype, rs:name for field names that are
// not XML names, s:attribute references fixing the field order, defaults for missing
// schema attributes, any prefixes bound to the format's namespaces, either quote style,
// precision and scale 255 ("unknown": exact values at the scale they need), binary values
// broken across lines, and pending changes: rows inside rs:insert count, an rs:update row
// is its rs:original overlaid with the changes (rs:forcenull naming those set to Null),
// rs:delete rows are not shown; all three are kept and written back as they came. A byte
// document is decoded as its XML declaration says where Qt has a decoder for it.
//
// It loads a document exactly or refuses it with an error that names what it cannot take:
// text that is not well-formed XML (one root, nothing after it, valid UTF-8, no character
// XML cannot carry, not even as a reference), a hierarchical record set (chapters), values
// out of range or beyond their precision, fractions in integer columns. Text that is not
// such a document gives no record set, never a crash.

#include "Recordset.h"

#include <QByteArray>
#include <QString>

namespace plat {

// nullptr when the text is not a rowset document or a value does not parse for its field's
// type; *error (when given) then says what and where.
RecordsetPtr readRowsetXml(const QByteArray &utf8, QString *error = nullptr);
RecordsetPtr readRowsetXml(const QString &text, QString *error = nullptr);

// The record set's view (current filter and sort) as rowset XML that ADO reads back, with
// the pending changes it was read with. DataError naming the field for a value the format
// cannot carry: a text with a control character other than tab and line ends (XML 1.0 has
// no form for them), a lone surrogate, or a date outside the years 1 to 9999.
QByteArray writeRowsetXml(const Recordset &rs);

// Streaming writer for hosts that answer from a database: rows go straight to the text.
class RowsetXmlWriter {
public:
    explicit RowsetXmlWriter(const QList<FieldInfo> &fields);
    ~RowsetXmlWriter();
    RowsetXmlWriter(const RowsetXmlWriter &) = delete;
    RowsetXmlWriter &operator=(const RowsetXmlWriter &) = delete;

    // One value per field, in field order; Null/Empty values are left out. DataError when
    // the count is wrong or a value does not convert to its field's type or cannot be
    // carried (as for writeRowsetXml); the row is then left out whole.
    void addRow(const QList<Variant> &values);
    void addRow(const Variant *values, int count);
    int rowCount() const;
    // The finished document (UTF-8). The writer is spent afterwards.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Type name pairs of the format, e.g. Int32 -> ("int", ""), Decimal -> ("number", "decimal").
QString rowsetTypeName(FieldType t);
QString rowsetDbTypeName(FieldType t);

} // namespace plat
