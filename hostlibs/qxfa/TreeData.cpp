#include "hostlibs/qxfa/TreeData.h"

#include "hostlibs/qxfa/DllInterface.h"
#include "platform/data/RowsetXml.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <vector>

namespace qxfa {

ITreeData::~ITreeData() = default;

namespace {

// The whole tree lives in one block; every item handed out is an aliasing pointer into
// it, so one reference count covers the tree and any item keeps it alive.
struct TreeBlock;

class TreeItem final : public ITreeData {
public:
    TreeItem(TreeBlock *block, int record, int parent, int level)
        : m_block(block), m_record(record), m_parent(parent), m_level(level) {}

    int ChildCount() const override { return int(m_children.size()); }
    ITreeDataPtr Child(int index) const override;
    ITreeDataPtr Parent() const override;
    int Level() const override { return m_level; }
    bool IsRoot() const override { return m_record < 0; }
    QStringList FieldNames() const override;
    plat::Variant FieldValue(const QString &fieldName) const override;

    TreeBlock *m_block;
    int m_record; // 1-based position in the record set; -1 for the root
    int m_parent; // index into TreeBlock::items; -1 for the root
    int m_level;
    std::vector<int> m_children; // indexes into TreeBlock::items
};

struct TreeBlock {
    plat::RecordsetPtr rs;
    std::vector<TreeItem> items; // items[0] is the root; never reallocated after building
    std::weak_ptr<TreeBlock> self;

    ITreeDataPtr item(int index)
    {
        return ITreeDataPtr(self.lock(), &items[std::size_t(index)]);
    }
};

ITreeDataPtr TreeItem::Child(int index) const
{
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return m_block->item(m_children[std::size_t(index)]);
}

ITreeDataPtr TreeItem::Parent() const
{
    return m_parent < 0 ? nullptr : m_block->item(m_parent);
}

QStringList TreeItem::FieldNames() const
{
    QStringList names;
    for (int c = 0; c < m_block->rs->fieldCount(); ++c)
        names << m_block->rs->fieldInfo(c).name;
    return names;
}

plat::Variant TreeItem::FieldValue(const QString &fieldName) const
{
    if (m_record < 0)
        return plat::Variant::null();
    const int column = m_block->rs->fieldIndex(fieldName);
    if (column < 0 || m_block->rs->isNullAt(m_record, column))
        return plat::Variant::null();
    return m_block->rs->valueAt(m_record, column);
}

// A code as text; nullopt for Null, Empty or an empty text, which never link records.
std::optional<QString> codeOf(const plat::Recordset &rs, int record, int column)
{
    if (rs.isNullAt(record, column))
        return std::nullopt;
    const plat::Variant v = rs.valueAt(record, column);
    if (v.isNullOrEmpty())
        return std::nullopt;
    QString text = v.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool XmlDataToXmlTree(const QString &xml, const QString &parentCodeField,
                      const QString &codeField, const plat::Variant &options,
                      ITreeDataPtr &tree)
{
    Q_UNUSED(options);
    tree.reset();
    plat::RecordsetPtr rs;
    if (!XmlToRecordSet(xml, rs))
        return false;
    const int parentColumn = rs->fieldIndex(parentCodeField);
    const int codeColumn = rs->fieldIndex(codeField);
    if (parentColumn < 0 || codeColumn < 0)
        return false;

    const int n = rs->recordCount();
    std::vector<std::optional<QString>> codes(std::size_t(n) + 1), parents(std::size_t(n) + 1);
    QHash<QString, std::vector<int>> childrenByCode; // parent code -> records, answer order
    QSet<QString> allCodes;
    for (int r = 1; r <= n; ++r) {
        codes[std::size_t(r)] = codeOf(*rs, r, codeColumn);
        parents[std::size_t(r)] = codeOf(*rs, r, parentColumn);
        if (codes[std::size_t(r)])
            allCodes.insert(*codes[std::size_t(r)]);
        if (parents[std::size_t(r)])
            childrenByCode[*parents[std::size_t(r)]].push_back(r);
    }

    auto block = std::make_shared<TreeBlock>();
    block->rs = rs;
    block->self = block;

    // Breadth-first over indexes; addresses into the vector are handed out only once it
    // is complete.
    std::vector<TreeItem> &items = block->items;
    items.emplace_back(block.get(), -1, -1, 0);
    for (int r = 1; r <= n; ++r) {
        const auto &p = parents[std::size_t(r)];
        if (!p || !allCodes.contains(*p)) {
            items[0].m_children.push_back(int(items.size()));
            items.emplace_back(block.get(), r, 0, 1);
        }
    }
    for (std::size_t i = 1; i < items.size(); ++i) {
        const int record = items[i].m_record;
        const auto &code = codes[std::size_t(record)];
        if (!code)
            continue;
        const auto it = childrenByCode.constFind(*code);
        if (it == childrenByCode.constEnd())
            continue;
        for (int child : *it) {
            // A record never sits below itself: walk up the ancestors of item i.
            bool onPath = false;
            for (int a = int(i); a > 0; a = items[std::size_t(a)].m_parent) {
                if (items[std::size_t(a)].m_record == child) {
                    onPath = true;
                    break;
                }
            }
            if (onPath)
                continue;
            items[i].m_children.push_back(int(items.size()));
            items.emplace_back(block.get(), child, int(i), items[i].m_level + 1);
        }
    }
    items.shrink_to_fit();
    tree = block->item(0);
    return true;
}

} // namespace qxfa
