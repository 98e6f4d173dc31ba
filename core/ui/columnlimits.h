#pragma once
// Edit boxes take no more characters than the text column they are saved to
// holds (core/columnlengths.h), or than the design gives them. The limit is
// on what the clerk types or pastes: a text the program puts into the box (a
// stored record's field, however long an earlier version let it be) is shown
// whole and saved as it was, and an edit may make the text no longer than the
// limit, or than it already was. Widgets are found by their design object
// names, so a window names its boxes and their columns in one call.
#include <QList>
#include <QPair>
#include <QString>
#include <QStyledItemDelegate>

class QWidget;

// Limits one box: a line edit (also an editable combo box's) or a plain-text
// box. Nothing for a length of 0 (a column without a declared length).
void LimitToLength(QWidget* box, int length);
void LimitToColumn(QWidget* box, const QString& table, const QString& column);
// The same for the boxes under root named (objectName) in pairs with their column.
void LimitToColumns(QWidget* root, const QString& table, const QList<QPair<QString, QString>>& boxColumns);
// The limit LimitToLength set on the box (0: none).
int TypingLimit(const QWidget* box);

// A grid column's delegate whose line editor takes at most `length` characters.
class LengthLimitDelegate : public QStyledItemDelegate {
public:
    LengthLimitDelegate(int length, QObject* parent) : QStyledItemDelegate(parent), m_length(length) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_length;
};
