#pragma once
// The receipt-entry frame: the header, the buttons and the lookups both
// entry layouts share (the detail-line grid, receiptgridframe.h, and the
// one-item receipt, oneitemreceiptframe.h). The frames are views over a
// ReceiptEntry; every rule lives there and in receiptsave. Built of the
// pieces in entrywidgets.h; the lookups are receiptentrylookups.cpp.
#include "receipts/receiptmodel.h"
#include "receipts/receiptsave.h"

#include <QFrame>
#include <QList>
#include <QSqlRecord>
#include <functional>

class QCheckBox;
class QComboBox;
class DateField;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

class ReceiptEntryFrame : public QFrame {
    Q_OBJECT
public:
    ReceiptEntryFrame(EntryLayout layout, QWidget* parent);
    ~ReceiptEntryFrame() override;

    ReceiptEntry& model() { return m_model; }
    EditMode editMode() const { return m_model.editMode; }
    void setEditMode(EditMode mode) { m_model.editMode = mode; }
    int ReceiptId() const { return m_model.ReceiptId; }
    void setReceiptId(int id) { m_model.ReceiptId = id; }
    bool ChangeSaved() const { return m_model.ChangeSaved; }
    QString SavedReceiptNumber() const { return m_model.SavedReceiptNumber; }

    void FillCombos();
    // New mode: blank receipt; edit mode: loads ReceiptId (false: it no longer exists).
    bool ResetOrLoadReceipt();
    // Reset, then copy the stored receipt receiptId.
    void CopyReceipt(int receiptId);
    // Takes the student (an empty record: the focus goes to 性别).
    void ApplyStudentPick(const QSqlRecord& student);
    void FocusStudent();
    // A lookup list hangs open under its box (Esc is then the list's).
    bool lookupShown() const;

    // Components the hosts use.
    QComboBox* studentBox = nullptr;
    QLineEdit* receiptNumberEdit = nullptr;
    QPushButton* saveButton = nullptr;

public slots:
    void onSaveClicked();           // 保存新增 / 保存修改
    void onPreviewClicked();        // 打印预览
    void onNewReceiptClicked();     // 新单
    void onCancelClicked();         // 取消 (edit mode)
    void onRefreshListsClicked();   // 刷新: the pick lists read again

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The student's fields on rows 1 and 2 of the header grid, where both
    // layouts have them: 学员姓名, 性别, 学员班级, 联系人, 联系电话, 地址.
    void placeStudentFields(QGridLayout* g);

    // Layout hooks.
    virtual void showLayoutPart() = 0;        // the layout's own fields from the model
    virtual void readLayoutPart() = 0;        // the layout's own fields into the model
    virtual void showSavedTotal() = 0;        // the total as the save set it
    virtual QWidget* afterStudentPick() = 0;  // where the focus goes after a student pick
    // The focus into the receipt's lines: the grid's current row, or 收费项目
    // (Tab from 备注, the header's last field).
    virtual void enterLines() = 0;
    // The focus into a refused field of the layout's own (a grid cell, 收费项目, 总金额).
    virtual void focusLayoutField(ReceiptField field, int col, int row) = 0;
    virtual void applyEditLook(bool edit) = 0;

    // An unsaved new receipt shows the operator of this moment as 开单人: the
    // one who will save it (run when the frame's window becomes active again,
    // for instance after 更换操作员).
    void showCurrentOperator();
    void showHeader();
    void readHeader();
    void showPickLists();
    // Enter in each widget of the path moves the focus to the next one.
    void chain(std::initializer_list<QWidget*> path);

    // One lookup: an editable box and the hidden list under the frame that the
    // box types into. Typing (or the box's drop-down button) places the list
    // under or over the box (placeLookup), fills it from read a page at a time (scrolled to its end, the list reads
    // the next page) and shows it; a click on a row picks it. Esc closes an
    // open list without picking and goes no further; the keyboard leaving the
    // box closes it too.
    struct LookupSpec {
        QWidget* boxParent = nullptr;
        const char* boxName = nullptr;    // the design names, kept as object names
        const char* listName = nullptr;
        QList<QPair<QString, int>> columns;   // caption and width of each field
        QStringList fields;
        std::function<QList<QSqlRecord>(const QString& text, int limit, int offset)> read;
        std::function<void(const QString& text)> typed; // the layout's own use of a typed text (optional)
        std::function<void()> pick;
    };
    LookupSpec studentLookupSpec();
    // Builds the lookup into box and list.
    void addLookup(const LookupSpec& spec, QComboBox*& box, QTableView*& list);
    // The fee-item lookup of both layouts, its columns this wide.
    LookupSpec feeItemLookupSpec(QWidget* boxParent, const QList<int>& widths);
    // Starts a lookup over the rows read reads, a page at a time, and selects its first row.
    void fillLookup(QTableView* lookup, const std::function<QList<QSqlRecord>(int limit, int offset)>& read);
    // The list hung under its box (or over it where the room below is too
    // small) within the frame, as every lookup list of the program is sized
    // (LookupListPlace, core/ui/smallui.h): eight rows and every column.
    void placeLookup(QTableView* list, QWidget* box);
    void pickStudent();
    QSqlRecord currentFeeItem() const;
    virtual void pickFeeItem() = 0;
    void moveLookup(QTableView* grid, int delta);
    // A key pressed in a box that owns the lookup grid: Up and Down move through
    // the open grid; Enter calls pick when it is open, otherwise. True when the
    // key was taken.
    bool lookupKey(QEvent* event, QTableView* grid, const std::function<void()>& pick, const std::function<void()>& otherwise);

    ReceiptEntry m_model;
    QHash<QWidget*, QWidget*> m_chain;

    QLabel* titleLabel = nullptr;
    DateField* receiptDateEdit = nullptr;
    QLabel* receiptNumberLabel = nullptr;
    QLineEdit* operatorEdit = nullptr;
    QComboBox* sexBox = nullptr;
    QComboBox* classBox = nullptr;
    QLineEdit* contactEdit = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* addressEdit = nullptr;
    QComboBox* supervisorBox = nullptr;
    QComboBox* accountantBox = nullptr;
    QComboBox* payeeBox = nullptr;
    QComboBox* paymentMethodBox = nullptr;
    QComboBox* remarkBox = nullptr;
    QLabel* printStyleLabel = nullptr;
    QComboBox* printStyleBox = nullptr;
    QToolButton* refreshListsButton = nullptr;
    QCheckBox* previewAfterSaveCheck = nullptr;
    QPushButton* newReceiptButton = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QWidget* headerPanel = nullptr;
    QWidget* buttonPanel = nullptr;

    QTableView* studentLookup = nullptr;
    QComboBox* feeItemBox = nullptr;      // the grid's floating item editor, or 收费项目
    QTableView* feeItemLookup = nullptr;
    bool m_syncing = false;
    bool m_ready = false;   // set when the layout has built all its widgets

private:
    bool finishDateTyping();
    void buildHeaderFields();
    void buildButtonPanel();
    bool pressButtonByMnemonic(QObject* watched, QKeyEvent* key);
    void closeLookupsOutside(QObject* clicked);
    bool followChain(QWidget* w, QKeyEvent* key);
    void focusRefusedField(ReceiptField field, int col, int row);
    // Opens the field's lookup list over what is typed in it (student, 收费项目).
    void offerLookAlikes(ReceiptField field);
};
