#pragma once
// A tree view whose nodes may be the caller's own subclass of TreeNode. The view owns its
// nodes: removing them (clear, or deleting a node) destroys them with their children.

#include <QTreeWidget>

namespace plat {

class TreeNode : public QTreeWidgetItem {
public:
    TreeNode();
    ~TreeNode() override;

    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString &s) { QTreeWidgetItem::setText(0, s); }
    TreeNode *parentNode() const { return static_cast<TreeNode *>(QTreeWidgetItem::parent()); }
    int count() const { return childCount(); }
    TreeNode *item(int i) const { return static_cast<TreeNode *>(child(i)); }
    // True while the node is being destroyed (its own destructor has begun).
    bool deleting() const { return m_deleting; }
    // Copies the text; subclasses add their own fields.
    virtual void assign(const TreeNode &source);

protected:
    bool m_deleting = false;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);

    // Appends node as the last child of parent (a top-level node when parent is nullptr);
    // the view takes ownership. Returns node.
    TreeNode *addNode(TreeNode *node, TreeNode *parent = nullptr);
    void clearNodes();
    int nodeCount() const; // all nodes, every level
    int topLevelCount() const { return topLevelItemCount(); }
    TreeNode *topLevelNode(int i) const { return static_cast<TreeNode *>(topLevelItem(i)); }
    TreeNode *selectedNode() const;
    void setSelectedNode(TreeNode *n);

    // Nested update brackets suspend repainting.
    void beginUpdate();
    void endUpdate();

private:
    int m_updates = 0;
};

class TreeUpdate {
public:
    explicit TreeUpdate(TreeView &v) : m_view(v) { m_view.beginUpdate(); }
    ~TreeUpdate() { m_view.endUpdate(); }
    TreeUpdate(const TreeUpdate &) = delete;
    TreeUpdate &operator=(const TreeUpdate &) = delete;

private:
    TreeView &m_view;
};

} // namespace plat
