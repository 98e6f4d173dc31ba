#pragma once
// The record-dialog pattern shared by the master-data dialogs (the four simple
// tables, fee items, categories, and later students and staff):
//  * a new record or a change of the current one (editMode), set by the opening list;
//  * OwnerList / CurrentItem: the list that opened the dialog and the row being
//    edited; the dialog writes the database through the record's store, whose
//    announcement the list follows (core/ui/recordfollower.h: a changed row
//    read again, a new one appended and selected), so the list is never
//    reloaded and the dialog never touches its rows;
//  * 前一记录 / 后一记录 step through OwnerList (with no current row they do nothing);
//  * the change question "当前数据已更改，是否保存？" (Yes/No/Cancel) before every
//    close and every step; 取消退出 closes without asking;
//  * 保存新增 (always an insert, the dialog stays open in add mode), 保存退出
//    (save in the present mode, close on success), 取消退出;
//  * Enter moves along a fixed chain of fields ending on 保存新增.
// A subclass puts its fields into fieldPanel and implements LoadEditFields,
// SaveEditRecord and IsChanged.
#include "core/kinds.h"

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>

class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ReportList;

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecordDialog(QWidget* parent = nullptr, bool withStepping = true);

    // Set by the opener.
    EditMode editMode = EditMode::New;
    ReportList* OwnerList = nullptr;
    QPersistentModelIndex CurrentItem;       // edit mode: the row being edited (follows it if rows move)
    void setCurrentItem(int row);            // the owner list's row; -1 none
    int currentItemRow() const;              // the row being edited, -1 none
    // Own state.
    int RecordId = 0;
    bool Cancelled = false;

    QFrame* fieldPanel = nullptr;              // Panel1
    QPushButton* previousButton = nullptr;     // 前一记录(&B)
    QPushButton* nextButton = nullptr;         // 后一记录(&N)
    QPushButton* saveAndNewButton = nullptr;   // 保存新增(&S)
    QPushButton* saveAndCloseButton = nullptr; // 保存退出(&A)
    QPushButton* cancelButton = nullptr;       // 取消退出(&C)

    // What LoadEditFields does: clears the fields and the values remembered
    // for the change question, shows the current row and remembers it, or
    // only remembers the current row again (it shows what was just saved).
    enum class FieldLoad { Clear, Show, Remember };
    virtual void LoadEditFields(FieldLoad load) = 0;
    // Validates and writes (inserts a new record, updates a changed one); shows its own messages.
    virtual bool SaveEditRecord(EditMode mode) = 0;
    // Do the boxes differ from the values last loaded or saved?
    virtual bool IsChanged() const = 0;

    // Asks the change question when there are unsaved changes; true: go on.
    bool ConfirmSaveIfChanged();

    // The buttons.
    void onPreviousClicked();              // previous row
    void onNextClicked();                  // next row
    virtual void onSaveAndNewClicked();    // save as new, stay open
    virtual void onSaveAndCloseClicked();  // save in the present mode, close
    void onCancelClicked();                // close without asking

    // Enter in chain[i] moves the focus to chain[i+1] as Tab would (a line
    // edit's text selected); the last moves to 保存新增.
    void setEnterChain(const QList<QWidget*>& chain);
    // 助记码 follows the name: the dialog names its two fields here, and
    // leaving either field fills the code (refillNameCode for the name; an
    // empty code left is made from the name). A subclass's own filter runs
    // its field exits before this one's.
    void followNameWithCode(QLineEdit* name, QLineEdit* code);
    // The name field left: a code that is empty, or that was made from the
    // name as it stood when the field was entered, is made again from the name
    // (after a refused name as well); a code the clerk typed stays.
    void refillNameCode();

    // Every close (Esc, close box, close()) asks first; 取消退出 does not.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // FormShow: loads the current row (edit) or clears (add); Cancelled = false.
    virtual void FormShow();

    // The owner list's selected row, or -1.
    int ownerSelected() const;
    // Makes a row of the owner list selected, focused and visible.
    void selectInOwner(int row);
    // After a save that wrote (the owner list follows the store): a change
    // remembers the current row as saved, a new record clears the fields for
    // the next one (the new row is the owner's selected one).
    void rememberSaved(EditMode mode);
    // Is this event a field being left (not the window losing the focus to a popup or box)?
    static bool isFieldExit(QEvent* event);
    // Focus into a line edit with the caret after its last character.
    static void focusEnd(QLineEdit* edit);


private:
    void step(int direction);

    QVBoxLayout* m_buttons = nullptr;
    QList<QWidget*> m_chain;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_nameCodeEdit = nullptr;
    QString m_codeOfNameOnEntry;   // the code made from the name when its field was entered
    bool m_shown = false;
};
