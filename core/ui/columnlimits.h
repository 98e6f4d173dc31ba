#pragma once
// Edit boxes take no more characters than the text column they are saved to
// holds (core/columnlengths.h). Widgets are found by their design object
// names, so a window names its boxes and their columns in one call.
#include <QList>
#include <QPair>
#include <QString>
#include <QStyledItemDelegate>

class QWidget;

// Limits one box: a line edit (also an editable combo box's) by its maximum
// length, a plain-text box by cutting what goes beyond. Nothing for a column
// without a declared length.
void LimitToColumn(QWidget* box, const QString& table, const QString& column);
void LimitToLength(QWidget* box, int length);
// The same for the boxes under root named (objectName) in pairs with their column.
void LimitToColumns(QWidget* root, const QString& table, const QList<QPair<QString, QString>>& boxColumns);

// A grid column's delegate whose line editor takes at most `length` characters.
class LengthLimitDelegate : public QStyledItemDelegate {
public:
    LengthLimitDelegate(int length, QObject* parent) : QStyledItemDelegate(parent), m_length(length) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_length;
};
