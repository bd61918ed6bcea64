/*
 * Builds rowset XML from field names and rows of optional cells, in two ways. rowset gives the
 * fields types and leaves the XML to RowsetXmlWriter, while adoTextRowset writes schema and rows
 * by hand with each column declared as a string. They also treat an empty cell differently: the
 * first passes a null value, the second leaves the attribute out.
 */
#include "tests/support/Rowsets.h"

#include "platform/data/RowsetXml.h"

namespace testsupport {

namespace {

QString attr(const QString &text)
{
    QString s = text;
    // The ampersand goes first; later it would also escape the entities made below, turning "&lt;"
    // into "&amp;lt;".
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'\'', QStringLiteral("&apos;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    return s;
}

} // namespace

QString rowset(const QStringList &fields, const QList<Row> &rows)
{
    QList<plat::FieldInfo> infos;
    for (const QString &f : fields) {
        plat::FieldInfo info;
        const QStringList parts = f.split(u':');
        info.name = parts[0];
        // A field is written "name:type". Without a colon value(1) is empty, and like an unknown
        // type that makes a text field.
        const QString type = parts.value(1);
        if (type == u"int") {
            info.type = plat::FieldType::Int32;
        } else if (type == u"numeric") {
            info.type = plat::FieldType::Numeric;
            info.precision = 19;
            info.scale = 4;
        } else if (type == u"date") {
            info.type = plat::FieldType::DateTime;
        } else {
            info.type = plat::FieldType::Text;
        }
        infos.append(info);
    }
    plat::RowsetXmlWriter w(infos);
    for (const Row &row : rows) {
        QList<plat::Variant> values;
        for (const Cell &c : row)
            values.append(c ? *c : plat::Variant::null());
        w.addRow(values);
    }
    return QString::fromUtf8(w.finish());
}

QString adoTextRowset(const QStringList &fields, const QList<Row> &rows)
{
    QString xml = QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
        " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly'>\n");
    for (int i = 0; i < fields.size(); ++i) {
        // Names are taken whole here, with no ":type" suffix split off. Column numbers start at 1.
        xml += QStringLiteral("<s:AttributeType name='%1' rs:number='%2' rs:nullable='true' rs:maybenull='true'>"
                              "<s:datatype dt:type='string' dt:maxLength='100'/></s:AttributeType>\n")
                   .arg(attr(fields.at(i)))
                   .arg(i + 1);
    }
    xml += QStringLiteral("<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n");
    for (const Row &row : rows) {
        xml += QStringLiteral("<z:row");
        // Stops at the shorter of the two, so a short row just lacks its last attributes and
        // surplus cells are dropped.
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            // An empty cell writes nothing, whereas an empty string writes name=''. The
            // two-argument arg call fills both places in one pass, so a value containing "%2" is
            // left as it is.
            if (row.at(i))
                xml += QStringLiteral(" %1='%2'").arg(fields.at(i), attr(row.at(i)->toString()));
        }
        xml += QStringLiteral("/>\n");
    }
    xml += QStringLiteral("</rs:data>\n</xml>\n");
    return xml;
}

} // namespace testsupport
