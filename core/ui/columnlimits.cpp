#include "core/ui/columnlimits.h"

#include "core/storecolumns.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>

#include <memory>

namespace {
const char* const kLimitProperty = "typingLimit";
const char* const kStoredProperty = "storedText";   // the stored text a plain-text box was given
const char* const kShownProperty = "shownText";     // and the box's text of it

// The edit from before to after cut so that after is no longer than allowed:
// what the edit inserted (between the text the two share at their start and
// at their end) loses its end, as a maximum length cuts a paste, never
// between the halves of a character. *position receives the place just after
// what was kept.
QString cutInserted(const QString& before, const QString& after, int allowed, int* position)
{
    qsizetype start = 0;
    const qsizetype shortest = qMin(before.size(), after.size());
    while (start < shortest && before.at(start) == after.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shortest - start && before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    const qsizetype inserted = after.size() - start - end;
    qsizetype keep = qMax<qsizetype>(0, inserted - (after.size() - allowed));
    if (keep > 0 && after.at(start + keep - 1).isHighSurrogate())
        --keep;
    *position = int(start + keep);
    return after.left(start + keep) + after.right(end);
}

// A line edit's limit: it judges every change of the text. One the program
// made (setText and the like clear the undo history first) is taken whole;
// one the clerk made may leave the text no longer than the limit, or than it
// was before.
class TypingLengthValidator : public QValidator {
public:
    TypingLengthValidator(int length, QLineEdit* box) : QValidator(box), m_box(box), m_length(length) {}

    State validate(QString& input, int& position) const override
    {
        const bool typed = m_box->isUndoAvailable();
        const int allowed = qMax(m_length, int(m_shown.size()));
        if (typed && input.size() > allowed)
            input = cutInserted(m_shown, input, allowed, &position);
        m_shown = input;
        return Acceptable;
    }

private:
    QLineEdit* m_box;
    int m_length;
    mutable QString m_shown;   // the text as it was last taken
};

void limitPlainText(QPlainTextEdit* plain, int length)
{
    // A plain-text box has no validator: what the clerk typed or pasted
    // beyond the limit is cut off again at once, the caret kept after what
    // was kept. A text the program set (setPlainText empties the undo
    // history) is taken whole.
    auto shown = std::make_shared<QString>(plain->toPlainText());
    QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain, length, shown] {
        const QString text = plain->toPlainText();
        const int allowed = qMax(length, int(shown->size()));
        if (!plain->document()->isUndoAvailable() || text.size() <= allowed) {
            *shown = text;
            return;
        }
        int position = 0;
        *shown = cutInserted(*shown, text, allowed, &position);
        plain->setPlainText(*shown);
        QTextCursor c = plain->textCursor();
        c.setPosition(position);
        plain->setTextCursor(c);
    });
}
}   // namespace

void LimitToLength(QWidget* box, int length)
{
    if (!box || length <= 0)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(box))
        box = combo->lineEdit();
    if (!box)
        return;
    box->setProperty(kLimitProperty, length);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setValidator(new TypingLengthValidator(length, line));
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        limitPlainText(plain, length);
}

int TypingLimit(const QWidget* box)
{
    if (auto* combo = qobject_cast<const QComboBox*>(box))
        box = combo->lineEdit();
    return box ? box->property(kLimitProperty).toInt() : 0;
}

void LimitToField(QWidget* box, const FieldEntry& field) { LimitToLength(box, field.length); }

void ShowStoredText(QPlainTextEdit* box, const QString& stored)
{
    box->setPlainText(stored);
    box->setProperty(kStoredProperty, stored);
    box->setProperty(kShownProperty, box->toPlainText());
}

QString TextToSave(const QPlainTextEdit* box, const QString& lineBreak)
{
    QString text = box->toPlainText();
    const QVariant shown = box->property(kShownProperty);
    if (shown.isValid() && text == shown.toString())
        return box->property(kStoredProperty).toString();
    if (lineBreak != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), lineBreak);
    return text;
}

QWidget* LengthLimitDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    LimitToLength(editor, m_length);
    return editor;
}
