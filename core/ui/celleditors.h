#pragma once
// In-place cell editing as the operator expects it in the program's grids,
// whose cell editor is always shown: entering a cell selects its editor's
// text, so that what is typed replaces the value.
//
// An editor can already be open when the operator clicks into it (Enter led
// there, or the program opened it after a message). EnterSelectsText makes
// that first click count as entering the cell: it keeps the whole text
// selected instead of placing the caret. Later clicks, and any click after a
// key or an edit, place the caret as usual. Its state lives on each line
// edit; arm() starts it over whenever an editor enters a cell.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

class EnterSelectsText : public QObject {
public:
    using QObject::QObject;
    // The editor has just entered a cell: its next click keeps the text selected.
    void arm(QLineEdit* line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The delegate of such a grid. Every editor it opens enters its cell with the
// text selected (the view selects it once the editor holds the cell's text).
// It remembers the editor it opened last and that editor's cell, so that code
// moving to a cell can put the focus into an editor the grid has opened.
class CellEditorDelegate : public QStyledItemDelegate {
public:
    explicit CellEditorDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor opened on index, when it is still open; else null.
    QWidget* openEditorAt(const QModelIndex& index) const;
    // Shared with editors of the grid that the delegate does not open itself.
    EnterSelectsText* entering() const { return m_entering; }
    // Called with each line editor the delegate opens and its cell, before
    // the editor holds the cell's text (to follow what is typed in it).
    std::function<void(QLineEdit*, const QModelIndex&)> onLineEditorOpened;

private:
    EnterSelectsText* m_entering;
    mutable QPointer<QWidget> m_openEditor;
    mutable QPersistentModelIndex m_openIndex;
};
