#include "core/ui/columnlimits.h"

#include "core/columnlengths.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

void LimitToLength(QWidget* box, int length)
{
    if (!box || length <= 0)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(box))
        box = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setMaxLength(length);
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        // A plain-text box has no maximum length: what is typed or pasted
        // beyond it is cut off again at once, the caret kept where it can be.
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain, length] {
            const QString text = plain->toPlainText();
            if (text.size() <= length)
                return;
            int cut = length;
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            const int position = qMin(plain->textCursor().position(), cut);
            plain->setPlainText(text.left(cut));
            QTextCursor c = plain->textCursor();
            c.setPosition(position);
            plain->setTextCursor(c);
        });
    }
}

void LimitToColumn(QWidget* box, const QString& table, const QString& column)
{
    LimitToLength(box, DeclaredLength(table, column));
}

void LimitToColumns(QWidget* root, const QString& table, const QList<QPair<QString, QString>>& boxColumns)
{
    for (const auto& bc : boxColumns)
        LimitToColumn(root->findChild<QWidget*>(bc.first), table, bc.second);
}

QWidget* LengthLimitDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    LimitToLength(editor, m_length);
    return editor;
}
