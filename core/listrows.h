#pragma once
// The rows of a report-style list, gathered by the code that reads them and
// handed to the list in one step (ListModel::fill, ReportList::fill), held
// compactly so that a list of a million rows stays within about twice the
// size of its texts. Cells are given visible first, then hidden:
//
//     ListRows rows;
//     Statement st(db, sql);
//     while (st.next()) {
//         rows.beginRow();
//         for (int c = 0; c < 18; ++c)
//             rows << st.textView(c);                 // copied at once
//         rows << receiptNumber << receiptId << receiptType;   // hidden 0, 1, 2
//     }
//     rows.finishRow();
//
// or rows.append({"a", "b", "42"}) for a whole row at once.
//
// Storage: the rows' cells go end to end into large blocks of UTF-16 text,
// one stretch per row (its cell count, its cell ends, then its texts), and a
// row itself is a 16-byte record (where its stretch begins, a check mark and
// the tick it belongs to, a totals mark, an icon index). No row costs an
// allocation of its own, sorting moves the records only, ticking every row
// writes none of them, and dropping the rows gives the blocks back to the
// system at once. A row that is rewritten (a list following the stores: a
// receipt edited or printed) keeps its stretch when its new cells fit in it,
// else gets a new one with a little room to grow; the stretches left unused
// by rewrites and removals are given back by copying the rows into one block
// once they hold a quarter of what the rows themselves hold, so that a list
// that follows its records for a whole session stays within about twice its
// texts.
//
// Logic code fills ListRows (it has no widgets); the list model (core/ui)
// shows them.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

class ListRows {
public:
    ListRows() = default;
    ~ListRows();
    ListRows(ListRows&& other) noexcept;
    ListRows& operator=(ListRows&& other) noexcept;
    ListRows(const ListRows&) = delete;
    ListRows& operator=(const ListRows&) = delete;

    // ---- building
    void reserve(qsizetype rows);
    // Starts a new row (ending the one begun before); the cells added next belong to it.
    ListRows& beginRow();
    ListRows& operator<<(QStringView cell);
    ListRows& operator<<(const QString& cell) { return *this << QStringView(cell); }
    ListRows& operator<<(const char16_t* cell) { return *this << QStringView(cell); }
    ListRows& operator<<(qint64 number);   // as decimal digits
    // Ends the row begun last; reading needs it (the list's fill does it itself).
    void finishRow();
    // Ends the row begun last and gives back what the last text block and the
    // row records hold beyond the rows (the list's fill does it).
    void squeeze();
    // A whole row.
    void append(const QStringList& cells);
    // Marks of the row begun last.
    void setChecked(bool checked = true);
    void setTotals(bool totals = true);
    void setIcon(int iconIndex);

    // ---- reading (finished rows)
    // Rows, the one being built included.
    qsizetype size() const { return qsizetype(m_rows.size()) + (m_open ? 1 : 0); }
    bool isEmpty() const { return size() == 0; }
    int cellCount(qsizetype row) const;
    QStringView cell(qsizetype row, int i) const;   // empty beyond the cells
    QStringList cells(qsizetype row) const;
    bool isChecked(qsizetype row) const { return marked(m_rows[size_t(row)]); }
    bool isTotals(qsizetype row) const { return m_rows[size_t(row)].flags & Totals; }
    int icon(qsizetype row) const { return m_rows[size_t(row)].icon; }

    // ---- changing finished rows (the list model's work)
    void setCheckedAt(qsizetype row, bool checked);
    void setTotalsAt(qsizetype row, bool totals);
    void setIconAt(qsizetype row, int iconIndex);
    // Every row's check mark: on, off, or inverted; returns the rows now
    // ticked. No row is touched: the marks are read through the last tick.
    enum class Tick { All, None, Invert };
    qsizetype tickEvery(Tick how);
    qsizetype checkedCount() const { return m_checkedCount; }   // follows every change
    // New cells for a row; its marks stay.
    void replaceRow(qsizetype row, const QStringList& cells);
    // New texts for some cells of a row (a cell beyond its cells adds empty
    // ones up to it); the other cells and the marks stay.
    void replaceCells(qsizetype row, const QList<std::pair<int, QString>>& cells);
    void removeRow(qsizetype row);
    // Moves a row to the place to (counted without it); the others keep their order.
    void moveRow(qsizetype from, qsizetype to);
    // Puts the rows in a new order: row i becomes the old row order[i].
    void reorder(const std::vector<int>& order);
    void clear();

    // Bytes held: the row records and the text blocks.
    qsizetype bytes() const;

private:
    enum Flag : quint8 { Checked = 0x1, Totals = 0x2, Wide = 0x4 };
    // A row's check mark is its Checked flag when it was set since the last
    // tick of every row (its tick is the list's), else that tick's mark;
    // either way inverted while the list is inverted. 全选 and 全清 thus
    // start a new tick, 反选 flips the inversion, and no row is written.
    struct Row {
        const char16_t* data = nullptr;   // count, ends (two units each when Wide), texts
        quint8 flags = 0;
        qint8 icon = -1;
        quint16 room = 0;                 // units free after the stretch, for a rewrite
        quint32 tick = 0;                 // the tick its Checked flag belongs to
    };
    static_assert(sizeof(Row) == 16);
    bool marked(const Row& r) const { return (r.tick == m_tick ? bool(r.flags & Checked) : m_tickedAll) != m_inverted; }
    void mark(Row& r, bool checked);
    struct Block {
        std::unique_ptr<char16_t[]> units;
        qsizetype size = 0;
    };
    // Writes a row's stretch at at (its old stretch, when the row fits in
    // it), else into units allocated with room units to spare after it.
    Row store(const char16_t* text, qsizetype length, const quint32* ends, int count, char16_t* at = nullptr,
              quint16 room = 0);
    // units from the last block, else from a new one of at least blockUnits
    // (0: the next size of a growing list).
    char16_t* allocate(qsizetype units, qsizetype blockUnits = 0);
    void addCell(QStringView cell);
    // The row's new stretch from the building buffers: in its old place when it fits.
    void rewriteRow(qsizetype row);
    void releaseBlocks();
    // A row's stretch (without its room) and the stretch left unused when it goes.
    static qsizetype stretchUnits(const Row& row);
    void dropStretch(const Row& row);
    // Copies the rows into one block once the unused stretches outweigh them.
    void compactWhenWasteful();

    std::vector<Row> m_rows;
    std::vector<Block> m_blocks;
    qsizetype m_used = 0;            // units used of the last block
    qsizetype m_blockBytes = 0;      // all blocks
    qsizetype m_storedUnits = 0;     // units handed out of the blocks
    qsizetype m_unusedUnits = 0;     // of those, in stretches no row uses any more
    std::vector<char16_t> m_text;    // the row being built
    std::vector<quint32> m_ends;
    quint8 m_flags = 0;
    qint8 m_icon = -1;
    bool m_open = false;
    quint32 m_tick = 0;          // the last tick of every row
    bool m_tickedAll = false;    // its mark
    bool m_inverted = false;     // every mark inverted since
    qsizetype m_checkedCount = 0;
};
