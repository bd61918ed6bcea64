#pragma once
// The schema part of a rowset document, shared by the reader: the elements around the rows
// as a small tree (names and values in UTF-8), the fields they declare, and a field's value
// from its text. Not part of the data layer's interface.

#include "platform/data/RecordsetStorage_p.h"
#include "platform/data/RowsetValueText_p.h"
#include "platform/data/XmlScanner_p.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::detail {

inline constexpr std::string_view NsSchema = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
inline constexpr std::string_view NsDataType = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
inline constexpr std::string_view NsRowset = "urn:schemas-microsoft-com:rowset";
inline constexpr std::string_view NsRow = "#RowsetSchema";

struct Node {
    std::string name; // as written, with its prefix
    std::vector<std::pair<std::string, std::string>> attributes;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

// The namespace bound to a prefix where `node` stands; nullopt when unbound.
std::optional<std::string_view> namespaceOf(const Node *node, std::string_view prefix);
bool isElement(const Node *n, std::string_view ns, std::string_view local);
// An attribute of `node` by namespace and local name (ns empty: unqualified); nullptr when
// it has none.
const std::string *attributeNs(const Node *node, std::string_view ns, std::string_view local);
const Node *childNs(const Node *parent, std::string_view ns, std::string_view local);

inline void appendUtf8(std::string &out, std::string_view s) { out.append(s); }
void appendUtf8(std::string &out, std::u16string_view s);

template <typename Ch>
std::unique_ptr<Node> makeNode(const XmlTag<Ch> &tag, Node *parent)
{
    auto n = std::make_unique<Node>();
    appendUtf8(n->name, tag.qname());
    n->parent = parent;
    n->attributes.reserve(tag.attributes().size());
    for (const XmlAttribute<Ch> &a : tag.attributes()) {
        std::string name;
        appendUtf8(name, a.qname());
        std::basic_string<Ch> value;
        appendValue(a, value);
        std::string v;
        appendUtf8(v, value);
        n->attributes.emplace_back(std::move(name), std::move(v));
    }
    return n;
}

struct SchemaField {
    FieldInfo info;
    std::string xmlName; // attribute name in z:row, UTF-8
    bool base64 = false;
    bool unknownScale = false; // rs:scale 255: the column takes the scale its values need
    int number = -1;
    Int128 limit = 0; // 10^precision for exact numbers with a precision; 0: none
};

// Whether units at scale 4 fit a currency, whose units are 64 bits.
inline bool currencyInRange(Int128 units)
{
    return units <= std::numeric_limits<qint64>::max() && units >= std::numeric_limits<qint64>::min();
}

struct Schema {
    std::vector<SchemaField> fields;
    std::string rowName;
};

// The fields of the schema under `root` (or `root` itself); false with error when there is
// none or it cannot be read.
bool readSchema(const Node *root, Schema &out, QString &error);

// One value of a field in its general form (what the reader's fast paths leave), pushed to
// its column; empty when it was pushed, else why it was refused ("is out of range for i4").
QString pushValue(const SchemaField &sf, Column &c, std::string_view text);

} // namespace plat::detail
