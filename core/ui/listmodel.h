#pragma once
// The rows of a report-style list, held compactly for lists of 100,000 rows.
//
// ListModel is a table model: one row per record, a fixed set of visible
// columns, and per row any number of hidden values (the key, a receipt number,
// a receipt kind, ...) beyond the visible cells. Hidden values are never
// columns: they are read through hiddenText() or the HiddenRole + k item role.
// The rows are a ListRows (core/listrows.h): each row's cells end to end in
// large shared text blocks, plus a check mark, a totals mark and an icon
// index, so a row costs no allocation of its own and sorting moves 16-byte
// records.
//
// The rules every list shares live here as plain functions, used by the
// program and the tests alike: compareText, compareNumbers / compareNumberKeys,
// compareCells (one row against another under the sort state) and rowTint.
// ReportList (reportlist.h) is the view that shows a ListModel with those rules.
#include "core/listrows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

struct ListColumn {
    QString caption;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft;   // anything but left sorts as numbers
};

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        TotalsRole = Qt::UserRole + 0x4c40,   // bool, any column
        HiddenRole = Qt::UserRole + 0x4c50,   // HiddenRole + k: hidden value k as text, any column
    };

    explicit ListModel(QObject* parent = nullptr);

    // ---- columns
    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return m_columns; }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;
    bool isColumnNumeric(int column) const;   // sorts as numbers (column 0 never does)
    void setCheckable(bool on);               // rows carry a check box in column 0
    // The icons rows may show in column 0 (a row's icon index picks one; -1 none).
    void setIcons(const QList<QIcon>& icons);
    const QList<QIcon>& icons() const { return m_icons; }
    // A window's own text colour per row (an invalid colour keeps the list's).
    void setRowTextColour(std::function<QColor(const ListModel&, int row)> colour);

    // ---- rows
    // Replaces every row (one model reset); check marks as the rows carry them.
    void fill(ListRows&& rows);
    void clear();
    // Appends one row at the end (outside any sort order); returns its row.
    int appendRow(const QStringList& cells);
    // Rewrites every cell of a row (visible then hidden); marks stay.
    void setRowCells(int row, const QStringList& cells);
    void setCell(int row, int cell, const QString& text);   // a visible or (cell >= columnCount) hidden cell
    // Rewrites some cells of a row (visible or hidden, by place); the others and the marks stay.
    void setCells(int row, const QList<std::pair<int, QString>>& cells);
    void removeRow(int row);
    // Puts a new row at the place row (0..rowCount()); returns it.
    int insertRow(int row, const QStringList& cells);
    // Moves a row to the place to (counted without it); its marks, the
    // selection and persistent indexes go with it.
    void moveRow(int from, int to);

    QString text(int row, int column) const;      // a visible cell
    QStringView textView(int row, int column) const;
    // Hidden value k of a row (k = 0 is the first cell after the visible ones); empty when absent.
    QString hiddenText(int row, int k) const;
    int hiddenInt(int row, int k) const { return hiddenText(row, k).toInt(); }
    QStringList cells(int row) const;             // visible then hidden
    QStringView cellView(int row, int cell) const;   // a visible or (cell >= columnCount) hidden cell
    bool isTotals(int row) const;
    void setTotals(int row, bool totals = true);
    int icon(int row) const;
    void setIcon(int row, int iconIndex);

    // ---- check marks
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setCheckedRows(const QList<int>& rows, bool checked);   // one change signal
    void checkAll();
    void clearAll();
    void invertAll();
    int checkedCount() const { return int(m_rows.checkedCount()); }   // follows every check change
    QList<int> checkedRows() const;                       // in list order

    // ---- sorting
    // Sorts the rows stably by the compare rule (compareCells); selection and
    // persistent indexes follow their rows.
    void sortRows(int column, bool asText, int invert);

    // ---- the rules every list shares
    // Text: UTF-16 code unit by code unit, only ASCII a-z folded to A-Z; a prefix is smaller.
    static int compareText(QStringView a, QStringView b);
    // A cell read as a number (surrounding blanks allowed); nullopt when it is no number.
    static std::optional<double> numberKey(QStringView text);
    // Numbers: the sign of (a-b)*10000 truncated; no number is below every number.
    static int compareNumberKeys(const std::optional<double>& a, const std::optional<double>& b);
    static int compareNumbers(QStringView a, QStringView b);
    // Two cells under a list's sort state: text columns (column 0 always) -T,
    // number columns the number order; reversed once more when invert is 1.
    static int compareCells(QStringView a, QStringView b, int column, bool asText, int invert);
    // The background of a row (invalid = the list's own): odd positions
    // (2nd, 4th, ...) the tool-tip base colour, selected or ticked rows aqua,
    // the totals row money green; the later rule wins.
    // A list may tint its odd positions in a colour of its own (odd; invalid: the tool-tip base).
    static QColor rowTint(int position, bool selected, bool checked, bool totals, const QColor& odd = QColor());
    static QColor aqua() { return QColor(0, 255, 255); }
    static QColor moneyGreen() { return QColor(192, 220, 192); }
    static QColor oddRowColour();

    // ---- QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Bytes the rows hold (strings and row records), for the benchmark.
    qsizetype rowBytes() const;

signals:
    // Any check mark changed (a click, the space bar, 全选, ...), after the count.
    void checkStateChanged();

private:
    bool setMark(int row, bool checked);   // false when the row had that mark already
    void rowChanged(int row) { rowsChanged(row, row); }
    void rowsChanged(int first, int last);
    void tickEvery(int how);               // ListRows::Tick

    QList<ListColumn> m_columns;
    ListRows m_rows;
    QList<QIcon> m_icons;
    std::function<QColor(const ListModel&, int)> m_textColour;
    bool m_checkable = false;
};
