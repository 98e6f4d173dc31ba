#pragma once
// The category tree of fee items in a tree widget (masterdata/categorytree.h):
// each node carries its CategoryNode record.
#include "masterdata/categorytree.h"

class QTreeWidget;
class QTreeWidgetItem;

// The node record of a tree node (a default record for nullptr).
CategoryNode NodeData(const QTreeWidgetItem* node);
void SetNodeData(QTreeWidgetItem* node, const CategoryNode& data);

// Whether the node "全部" stands above the categories' top level.
enum class TreeTop { Categories, AllNode };
// Replaces the nodes of the tree by the categories of the table, ordered by
// category code under each parent; with TreeTop::AllNode the node "全部" stands
// above the top level. A category whose parent is missing stays at the top level; a
// parentid cycle is cut (a node never goes under itself or its descendants).
// A failed query leaves the tree as it was.
void LoadTreeFromTable(TreeTop top, QTreeWidget* tree, const QString& table, const QString& keyField);
