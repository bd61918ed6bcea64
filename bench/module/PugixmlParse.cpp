// The table model's rows read through pugixml: the whole answer as a document, then the
// schema's fields and the rows walked as a pugixml user would.

#include "bench/module/QtTableModelPeer.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

namespace {

// pugixml knows no namespaces: the format's elements are told by the name after the prefix.
const char *localName(const char *qname)
{
    // The first colon ends the prefix, so "rs:data" gives "data" and a name without a colon comes
    // back whole. The result points into qname and lives only as long as that string does.
    const char *colon = std::strchr(qname, ':');
    return colon ? colon + 1 : qname;
}

bool named(const pugi::xml_node &n, const char *local) { return std::strcmp(localName(n.name()), local) == 0; }

// dt:type, on the attribute type or on its s:datatype.
const char *typeOf(const pugi::xml_node &attributeType)
{
    // The element itself is asked before its first child, so a type on the attribute type wins.
    // Without a child, first_child() is an empty node with no attributes and the loop simply
    // passes it.
    for (const pugi::xml_node &n : {attributeType, attributeType.first_child()}) {
        for (const pugi::xml_attribute &a : n.attributes())
            if (std::strcmp(localName(a.name()), "type") == 0)
                return a.value();
    }
    // kindOf puts an empty type under Text, so a field without a declared type is kept as text.
    return "";
}

} // namespace

bool QtTableModelPeer::parsePugixml(const QString &xml)
{
    m_columns.clear();
    m_rows = 0;
    pugi::xml_document doc;
    // load_buffer wants bytes while QString counts UTF-16 units, so ten units are passed as twenty
    // bytes.
    if (!doc.load_buffer(xml.utf16(), std::size_t(xml.size()) * sizeof(char16_t), pugi::parse_default,
                         pugi::encoding_utf16))
        return false;
    // Field names in UTF-8, index for index with m_columns, so that row attributes are compared
    // without making a QString of each.
    std::vector<std::string> names;
    // The schema has to come before the data: a row fills only the columns known when it is
    // reached.
    for (const pugi::xml_node &part : doc.document_element().children()) {
        if (named(part, "Schema")) {
            for (const pugi::xml_node &elementType : part.children()) {
                for (const pugi::xml_node &field : elementType.children()) {
                    if (!named(field, "AttributeType"))
                        continue;
                    Column c;
                    names.emplace_back(field.attribute("name").value());
                    c.name = QString::fromStdString(names.back());
                    c.amount = m_amounts.contains(c.name);
                    c.kind = kindOf(QString::fromUtf8(typeOf(field)));
                    m_columns.append(c);
                }
            }
        } else if (named(part, "data")) {
            for (const pugi::xml_node &row : part.children()) {
                if (!named(row, "row"))
                    continue;
                // Each column first gets a null, which an attribute then overwrites. A field left
                // out of the row thus stays null, and entry i of every vector belongs to row i.
                for (Column &c : m_columns) {
                    switch (c.kind) {
                    case Kind::Integer: c.integers.append(NullInteger); break;
                    case Kind::Real: c.reals.append(std::nan("")); break;
                    case Kind::Text: c.texts.append(QString()); break;
                    }
                }
                // Attributes come in schema order; look further only when one does not.
                std::size_t next = 0;
                for (const pugi::xml_attribute &a : row.attributes()) {
                    // names.size() stands for "not found", as no column has that index.
                    std::size_t col = names.size();
                    if (next < names.size() && names[next] == a.name()) {
                        col = next;
                    } else {
                        // With fields A, B, C and a row holding only A and C, A matches at 0 and
                        // next becomes 1. C is not B, so the search finds it at 2 and next becomes
                        // 3.
                        for (std::size_t i = 0; i < names.size() && col == names.size(); ++i)
                            if (names[i] == a.name())
                                col = i;
                    }
                    if (col == names.size())
                        continue;
                    next = col + 1;
                    Column &c = m_columns[qsizetype(col)];
                    switch (c.kind) {
                    case Kind::Integer: c.integers.last() = a.as_llong(); break;
                    case Kind::Real: c.reals.last() = a.as_double(); break;
                    case Kind::Text: c.texts.last() = QString::fromUtf8(a.value()); break;
                    }
                }
                ++m_rows;
            }
        }
    }
    // A schema without rows is a success with zero rows; an answer without fields is a failure.
    return !m_columns.isEmpty();
}

} // namespace bench
