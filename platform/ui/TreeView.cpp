/*
 * Narrows QTreeWidget to a single column of TreeNode items without a header or in-place editing.
 * Items are cast to TreeNode without a check, so only TreeNode objects may be put into the view.
 * Update brackets share one counter, which lets them nest.
 */
#include "platform/ui/TreeView.h"

#include <QHeaderView>

namespace plat {

TreeNode::TreeNode() = default;

TreeNode::~TreeNode()
{
    // Runs after a subclass's destructor body and before the base destructor, which deletes the
    // children.
    m_deleting = true;
}

void TreeNode::assign(const TreeNode &source)
{
    setText(source.text());
}

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

TreeNode *TreeView::addNode(TreeNode *node, TreeNode *parent)
{
    if (!node)
        return nullptr;
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

void TreeView::clearNodes()
{
    clear();
}

// Walks the tree with its own stack instead of recursion, so depth does not matter and collapsed
// nodes count too.
int TreeView::nodeCount() const
{
    int n = 0;
    QList<QTreeWidgetItem *> stack;
    for (int i = 0; i < topLevelItemCount(); ++i)
        stack.append(topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem *it = stack.takeLast();
        ++n;
        for (int i = 0; i < it->childCount(); ++i)
            stack.append(it->child(i));
    }
    return n;
}

TreeNode *TreeView::selectedNode() const
{
    // The current item counts as selected, as the platform's tree reports it.
    if (auto *it = currentItem(); it && it->isSelected())
        return static_cast<TreeNode *>(it);
    const QList<QTreeWidgetItem *> sel = selectedItems();
    return sel.isEmpty() ? nullptr : static_cast<TreeNode *>(sel.first());
}

void TreeView::setSelectedNode(TreeNode *n)
{
    setCurrentItem(n);
    if (n)
        n->setSelected(true);
}

void TreeView::beginUpdate()
{
    // Only the outermost bracket switches repainting off; endUpdate switches it on again when the
    // counter returns to 0 and ignores a surplus call.
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

void TreeView::endUpdate()
{
    if (m_updates > 0 && --m_updates == 0)
        setUpdatesEnabled(true);
}

} // namespace plat
