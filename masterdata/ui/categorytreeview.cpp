/*
 * Builds a category tree from a table's rows, each node holding its CategoryNode under a user
 * role, optionally below a "全部" root. Nodes are then hung under their parent by parentId, and any
 * that cannot be placed stay at the top level. A missing tree or database, or a failed read,
 * leaves the tree unchanged.
 */
#include "masterdata/ui/categorytreeview.h"

#include "core/database.h"
#include "core/ui/popups.h"
#include "masterdata/ui/masterutil.h"

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;

bool isUnder(QTreeWidgetItem* candidate, QTreeWidgetItem* node)
{
    // Is candidate the node itself or one of its descendants?
    for (QTreeWidgetItem* p = candidate; p; p = p->parent())
        if (p == node)
            return true;
    return false;
}
}   // namespace

// A null node yields a default-constructed CategoryNode.
CategoryNode NodeData(const QTreeWidgetItem* node)
{
    if (!node)
        return {};
    return node->data(0, kNodeRole).value<CategoryNode>();
}

void SetNodeData(QTreeWidgetItem* node, const CategoryNode& data)
{
    if (node)
        node->setData(0, kNodeRole, QVariant::fromValue(data));
}

void LoadTreeFromTable(TreeTop top, QTreeWidget* tree, const QString& table, const QString& keyField)
{
    const bool root = top == TreeTop::AllNode;
    if (!tree || !AppDb)
        return;
    bool ok = false;
    const QList<CategoryNode> rows = LoadCategoryRows(*AppDb, table, keyField, &ok);
    // Returning before clear() keeps the old tree when the read fails.
    if (!ok)
        return;

    tree->setUpdatesEnabled(false);
    tree->clear();
    QHash<QString, QTreeWidgetItem*> lookup;   // the first entry of a key wins
    QList<QTreeWidgetItem*> topLevel;
    const QIcon icon = TreeNodeIcon();
    if (root) {
        auto* node = new QTreeWidgetItem(QStringList{QStringLiteral("全部")});
        SetNodeData(node, CategoryNode{-1, -1, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("-1")});
        node->setIcon(0, icon);
        topLevel.append(node);
        // Rows whose parentId is -1 hang under this root, since the parent lookup key is
        // QString::number(parentId).
        lookup.insert(QStringLiteral("-1"), node);
    }
    QList<QTreeWidgetItem*> nodes;
    for (const CategoryNode& d : rows) {
        auto* node = new QTreeWidgetItem(QStringList{d.name});
        SetNodeData(node, d);
        node->setIcon(0, icon);
        topLevel.append(node);
        nodes.append(node);
        const QString key = QString::number(d.id);
        // With duplicate ids, later rows are still shown but can never be a parent.
        if (!lookup.contains(key))
            lookup.insert(key, node);
    }
    // Hang each node under its parent, in code order; skip any move that would
    // put a node under itself or its own descendant (a parentid cycle).
    QList<QTreeWidgetItem*> stayTop;
    // Keeps the root first among the top-level items.
    if (root)
        stayTop.append(topLevel.first());
    for (QTreeWidgetItem* node : nodes) {
        QTreeWidgetItem* parent = lookup.value(QString::number(NodeData(node).parentId), nullptr);
        // Example: A's parent is B and B's parent is A. A goes under B, then B stays top because A
        // is already under B.
        if (parent && parent != node && !isUnder(parent, node))
            parent->addChild(node);
        else
            stayTop.append(node);
    }
    tree->addTopLevelItems(stayTop);
    // Only the root is expanded; every other node starts collapsed.
    tree->collapseAll();
    if (root && tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
    tree->setUpdatesEnabled(true);
}
