#pragma once
// The receipt-entry logic shared by both entry layouts (the detail-line grid
// and the one-item receipt): pick lists, reset, load, copy, student and item
// lookups, the line grid with its amounts and totals. The frames are thin
// views over a ReceiptEntry; tests drive it without any widget.
#include "core/kinds.h"
#include "core/settings.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class Database;

// The pick lists of the header (and of the grid's unit and remark editors).
struct PickLists {
    QStringList classes;      // 学员班级
    QStringList supervisor;           // 主管
    QStringList accountant;           // 会计
    QStringList payee;          // 收款人
    QStringList paymentMethod;         // 收款方式
    QStringList units;        // grid unit editor
    QStringList remarks;      // 备注 (and the grid remark editor)
    QList<QPair<QString, int>> styles;   // 打印样式: stylename, RecID
};

// The header fields of a receipt as shown on screen.
struct ReceiptHeader {
    QDate receiptDate;           // 开单日期
    QString receiptNumber;         // 单据编号
    QString opName;           // 开单人
    QString studentName;      // 学员姓名
    QString sex;              // 性别
    QString className;        // 学员班级
    QString contact;          // 联系人
    QString phone;            // 联系电话
    QString address;              // 地址
    QString supervisor;               // 主管
    QString accountant;               // 会计
    QString payee;              // 收款人
    QString paymentMethod;             // 收款方式
    QString remark;           // 备注
    QString total;            // 总金额 (grid: computed; one-item: typed)
    QString capital;          // 大写金额
};

// The detail-line grid: column 0 holds row numbers, columns 1..8 the data
// columns in the order of the grid settings. Every operation finds its column
// by the column's fixed default caption.
class EntryGrid {
public:
    static constexpr int ColCount = 9;
    // The line-amount formula over 数量 and 单价 (empty: 数量*单价) and the
    // decimals a computed amount is rounded to (-1: none) are the settings'
    // (amountFormula, amountDecimals), asked of settings at every computation.
    explicit EntryGrid(AccountSettingsReader settings) : m_settings(std::move(settings)) {}

    // Lays the grid out from the g_config rows of "单据录入明细" with rowCount rows
    // (row 0 holds the captions). Every data cell is emptied.
    void build(Database& db, int rowCount);
    // Grows the grid so that it holds at least rows rows (never shrinks).
    void ensureRows(int rows);

    int rowCount() const { return m_cells.size(); }
    int lastRow() const { return rowCount() - 1; }
    int columnByCaption(const QString& defaultCaption) const;   // -1 when no column carries it
    QString defaultCaption(int col) const;
    QString caption(int col) const;                              // the header text shown (row 0)
    int width(int col) const;
    bool columnVisible(int col) const { return width(col) > 0; }

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    QString cellBy(const QString& defaultCaption, int row) const;
    void setCellBy(const QString& defaultCaption, int row, const QString& text);
    bool isLine(int row) const;   // the row's item number is not empty
    void clearRow(int row);

    // "1" when the amount formula uses a quantity, else "0".
    QString defaultQty() const;
    // The text itself when it reads as a number (canonical form), else "0".
    static QString safeNumber(const QString& text);
    void setDefaultQty(int row);
    // The amount rule: an edit of the quantity, price or amount recomputes the amount.
    void recalcRowAmount(int col, int row);
    // Can the line's numbers be stored as they stand: 数量, 单价 and 金额
    // within 15 significant digits, and 金额 said in capitals?
    bool numbersFit(int row) const;
    // Total and total in capitals of the lines; both empty while a line's
    // numbers do not fit or the total is too large to store.
    void sumAmounts();
    QString totalText() const { return m_total; }
    QString capitalText() const { return m_capital; }

    // A fee item (aa_goods row) into a row: code, name, spec, unit, price, default quantity, amount.
    void fillRowFromFeeItem(int row, const QSqlRecord& feeItem);

private:
    AccountSettingsReader m_settings;
    QVector<QStringList> m_cells;   // [row][col]
    QStringList m_captions;
    QStringList m_defaults;
    // Captions found before, by the address of their characters: a caption
    // is mostly one text the program keeps (a literal, a constant), so that
    // it is found again with one comparison, against its column's caption.
    struct FoundColumn {
        const QChar* characters = nullptr;
        qsizetype size = 0;
        int col = -1;
    };
    mutable std::array<FoundColumn, 12> m_found;
    mutable size_t m_nextFound = 0;
    QList<int> m_widths;
    QString m_total = QStringLiteral("0");
    QString m_capital;
};

// Stores the layout the entry page shows (the stored choice), and the settings
// of the run take it (AccountSettingsSource::setEntryLayout), written or not; false when the
// write failed.
bool StoreReceiptLayout(Database& db, EntryLayout layout);
// The layout a stored receipt is edited in: its own, but the grid whenever it
// holds more than one line, so that every line stays editable and the lines
// keep adding up to the total. Throws DbError.
EntryLayout EditLayoutOf(Database& db, int receiptId, EntryLayout layout);
// Does a stored receipt carry this number? Throws DbError.
bool ReceiptNumberTaken(Database& db, const QString& receiptNumber);

// One receipt being entered or changed.
class ReceiptEntry {
public:
    // The settings and the operator are asked of settings each time they are
    // used (the screens pass CurrentAccountSettings): the entry reads no
    // program-wide value and keeps no copy, so that on an entry page open for
    // the whole run a settings save or a change of operator holds from the next
    // keystroke, pick, reset or save on.
    ReceiptEntry(Database& db, EntryLayout layout, AccountSettingsReader settings);

    Database& db() const { return m_db; }
    EntryLayout layout() const { return m_layout; }
    AccountSettings settings() const { return m_settings(); }
    QString operatorName() const { return m_settings().operatorName; }

    EditMode editMode = EditMode::New;   // a new receipt or a change of a stored one
    int ReceiptId = 0;
    // The stored receipt a new receipt was copied from (复制单据), 0 for none:
    // its texts pass as stored at the save (TextsFromReceipt).
    int CopiedFromReceiptId = 0;
    // The receipt whose stored texts this one writes again: the one changed,
    // or the one copied.
    int TextSourceReceiptId() const { return editMode == EditMode::Change ? ReceiptId : CopiedFromReceiptId; }
    bool ChangeSaved = false;   // a change of the stored receipt was saved
    QString SavedReceiptNumber;
    bool DefaultPrint = false; // 保存单据后直接打印预览
    bool SaveEnabled = true;   // the save button (new mode: enabled while unsaved)

    PickLists lists;
    ReceiptHeader header;
    EntryGrid grid;            // grid layout
    QString feeItemName;         // one-item layout: 收费项目
    int CurrentRow = 1;        // grid: the row the item editor works on
    int CurrentCol = 1;

    // The receipt number drawn by the last reset; a save that finds it taken
    // meanwhile draws a new one when the operator did not type over it.
    QString drawnReceiptNumber;
    // Edit mode: the stored receipt as loaded, and how many lines it had.
    QSqlRecord master;
    int storedLineCount = 0;
    bool loaded = false;       // edit mode: the receipt was found

    void FillCombos();
    // New mode: a blank receipt. Edit mode: loads ReceiptId; false when it no longer exists.
    bool ResetOrLoadReceipt();
    // Reset, then copy the receipt copyReceiptId; false when it does not exist.
    bool CopyReceipt(int copyReceiptId);

    // The rows a lookup reads at a time; the list reads the next ones as it scrolls.
    static constexpr int kLookupPage = 200;
    // Student lookup: students not marked as left whose number, name or mnemonic
    // contains the text (all of them for an empty text), by number: limit rows from offset.
    QList<QSqlRecord> LookupStudents(const QString& text, int limit = kLookupPage, int offset = 0);
    QSqlRecord StudentById(int studentId);
    // Takes a student into the header and preloads the fixed fee items.
    void ApplyStudentPick(const QSqlRecord& student);

    // Item lookup: items whose code, name or mnemonic contains the text.
    QList<QSqlRecord> LookupFeeItem(const QString& text, int limit = kLookupPage, int offset = 0);
    // Grid: the picked item into CurrentRow (an empty record: price 0 and the default quantity).
    void ApplyFeeItemPick(const QSqlRecord& feeItem);
    // Grid: the item editor was left; a typed code without a pick becomes a line with price 0.
    void LeaveFeeItemEditor();
    // Grid: a scanned barcode; false (and the message text) when no item carries it.
    bool ApplyBarcode(const QString& barcode, QString* message = nullptr);
    // Grid: empties every cell of CurrentRow.
    void ClearCurrentRow();
    // Grid: a cell typed by the operator.
    void SetGridCell(int col, int row, const QString& text);

    // One-item layout: the typed total changed / the field was left.
    void SetOneItemTotal(const QString& text);
    void LeaveOneItemTotal();

    static QString MissingReceiptMessage();

private:
    void resetHeader();
    void fillFromStored(const QSqlRecord& r, bool whole);
    void loadGridLines(int receiptId);
    void preloadFixedItems();

    Database& m_db;
    EntryLayout m_layout;
    AccountSettingsReader m_settings;
};

// Chooses the default selection of a staff or payment list: the only entry, or nothing.
QString OnlyEntry(const QStringList& list);
