/*
 * Writes a rowset in the XML form of ADO from field names and rows of optional text: first a
 * schema that declares each field as a nullable string, then one z:row element per row. Values are
 * escaped on the way in, so quotes and markup in test data stay data.
 */
#include "HostTestSupport.h"

namespace hosttest {

namespace {

QString attr(const QString &text)
{
    QString s = text;
    // The ampersand must go first: done later, it would turn the "&lt;" just written into
    // "&amp;lt;".
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'\'', QStringLiteral("&apos;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    return s;
}

} // namespace

QString rowsetAnswer(const QStringList &fields, const QList<Row> &rows)
{
    QString xml = QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
        " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly'>\n");
    for (int i = 0; i < fields.size(); ++i) {
        xml += QStringLiteral("<s:AttributeType name='%1' rs:number='%2' rs:nullable='true' rs:maybenull='true'>"
                              "<s:datatype dt:type='string' dt:maxLength='100'/></s:AttributeType>\n")
                   .arg(attr(fields.at(i)))
                   .arg(i + 1);
    }
    xml += QStringLiteral("<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n");
    for (const Row &row : rows) {
        xml += QStringLiteral("<z:row");
        // Stops at the shorter list, so a row with fewer values than fields leaves the remaining
        // fields Null.
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (row.at(i))
                xml += QStringLiteral(" %1='%2'").arg(fields.at(i), attr(*row.at(i)));
        }
        xml += QStringLiteral("/>\n");
    }
    xml += QStringLiteral("</rs:data>\n</xml>\n");
    return xml;
}

} // namespace hosttest
