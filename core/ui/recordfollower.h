#pragma once
// A list that shows records of one kind follows what the stores tell of them
// once their writes are stored (core/recordevents.h), whoever wrote them (a
// record dialog, a batch command, the receipt save, an import), so that it
// shows after each change exactly the rows, order and counts its own query
// would give. An added or changed record is read again through the list's
// present query restricted to its key: when the query does not give it, its
// row (if listed) is removed; when it does, its row is rewritten or put in
// at the place the list's order gives it: the heading's sort when the rows
// were sorted by a heading since the last fill (ties in the query's order),
// else the query's own order. A change whose members the list's condition
// does not name cannot take a listed record in or out of the list: when the
// list can read the cells those members show by themselves
// (readChangedCells), only they are read and rewritten, and a change of
// members the list shows nowhere reads nothing. A deleted record's row is removed. The rows
// not touched keep their selection and ticks; the last record a commit added
// is selected (as a new record is shown); a removed selected row hands the
// selection on as a delete does (ReportList::removeFollowedRow). A record
// dialog therefore never touches its list's rows.
#include "core/recordevents.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class ReportList;

// One record's cells as the list shows them (visible, then hidden), read
// through the list's present query restricted to the record's key.
using RecordRowReader = std::function<RowRead(qint64 key, QStringList* cells)>;

// The cells a change of some members shows (place, text), read without the
// list's condition, which names none of the members: Found (no cells: the
// list shows none of them), Absent, Failed as RecordRowReader; nullopt when
// the whole row must be read (the condition names a member, or no members
// are told).
using ChangedCellsReader =
    std::function<std::optional<RowRead>(qint64 key, const QList<int>& members, QList<std::pair<int, QString>>* cells)>;

// One term of a query's "order by", as the list's cells hold it.
struct QueryOrderTerm {
    enum Compare {
        NoCase,   // text under COLLATE NOCASE: code points, A-Z as a-z
        Number,   // the cell's number (a cell that is no number below every number)
    };
    int cell;     // a visible or hidden cell (visible ones first)
    Compare compare = NoCase;
    bool descending = false;
};

struct FollowedRecords {
    RecordKind kind;
    int hiddenKey;                    // the hidden value that holds a row's key (ReportList::hiddenText)
    RecordRowReader readRow;
    QList<QueryOrderTerm> queryOrder;   // the query's order by
    std::function<int(const QStringList& cells)> icon = {};   // a row's icon, when the list shows one
    ChangedCellsReader readChangedCells = {};
};

class RecordFollower : public QObject {
public:
    RecordFollower(ReportList* list, FollowedRecords followed);
    // Follows a record that changed without an announcement reaching the
    // list (a receipt edited in another window): read again, as a change.
    void followChange(qint64 key);

private:
    void follow(const QList<RecordEvent>& events);
    // Puts, keeps or drops a record's row; returns its row, or -1 when none.
    int followRecord(const RecordEvent& event);
    // After a listed row's cells changed: keeps it at its place in the order.
    int keepInOrder(int row);
    qint64 keyAt(int row) const;
    int rowOf(qint64 key);
    // The order of the list now: <0 when row a comes before the cells b.
    int compare(int row, const QStringList& cells) const;
    int compareRows(int a, int b) const;
    // The place the row belongs at among the others (counted without it).
    int placeOf(int row);
    int insertPlace(const QStringList& cells) const;

    ReportList* m_list;
    FollowedRecords m_followed;
    QHash<qint64, int> m_rowOfKey;
    int m_indexedRows = 0;
    bool m_indexed = false;
    bool m_shifted = false;   // rows came, went or moved while following
};

// From now on, for the list's lifetime; the follower belongs to the list.
RecordFollower* FollowRecords(ReportList* list, FollowedRecords followed);
