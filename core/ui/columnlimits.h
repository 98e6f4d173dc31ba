#pragma once
// Edit boxes take no more characters than the text column they are saved to
// holds (its field's declared length, core/storecolumns.h), or than the
// design gives them. The limit is
// on what the clerk types or pastes: a text the program puts into the box (a
// stored record's field, however long an earlier version let it be) is shown
// whole and saved as it was, and an edit may make the text no longer than the
// limit, or than it already was.
#include <QList>
#include <QPair>
#include <QString>
#include <QStyledItemDelegate>

class QPlainTextEdit;
class QWidget;
struct FieldEntry;

// Limits one box: a line edit (also an editable combo box's) or a plain-text
// box. Nothing for a length of 0 (a column without a declared length).
void LimitToLength(QWidget* box, int length);
// The same by the field the box is saved to (nothing for a field without a declared length).
void LimitToField(QWidget* box, const FieldEntry& field);
// The limit LimitToLength set on the box (0: none).
int TypingLimit(const QWidget* box);

// A plain-text box hands its text back with "\n" for every line break (a
// stored CR LF, a line separator U+2028) and a space for a no-break space,
// so a stored text it shows would come back changed. ShowStoredText puts a
// stored text into the box; TextToSave gives it back as it was stored while
// the box still shows it, else what the clerk made of it, each line break
// written as lineBreak.
void ShowStoredText(QPlainTextEdit* box, const QString& stored);
QString TextToSave(const QPlainTextEdit* box, const QString& lineBreak = QStringLiteral("\n"));

// A grid column's delegate whose line editor takes at most `length` characters.
class LengthLimitDelegate : public QStyledItemDelegate {
public:
    LengthLimitDelegate(int length, QObject* parent) : QStyledItemDelegate(parent), m_length(length) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_length;
};
