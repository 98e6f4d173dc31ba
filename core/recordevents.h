#pragma once
// What the stores tell of the records they write, after the write is stored:
// a record added (a student, a staff member, a fee item, a row of a name
// table), a record whose listed values changed (with the store's members the
// change set) and a record deleted (also a receipt), each by its kind and
// key, as the lists that show such records need to follow them (a list reads
// an added or changed record again through its own query and puts, keeps or
// drops its row; a deleted record's row goes; no dialog patches its list).
//
// A store announces a write on the connection that made it
// (Database::announce): told at once when no transaction is open, else when
// that transaction commits, all the records it wrote in one signal (a record
// once: as added when the transaction added it, as deleted when it deleted
// it, a change with every member the transaction's changes set); nothing is told of a
// transaction that rolls back, nor of the part a savepoint undoes. The
// signal comes on the thread of the connection that committed.
#include <QList>
#include <QMetaType>
#include <QObject>

enum class RecordKind { Student, StaffMember, FeeItem, Unit, ReceiptRemark, StudentClass, PaymentMethod, Receipt };
enum class RecordAction { Added, Changed, Deleted };

struct RecordEvent {
    RecordKind kind;
    RecordAction action;
    qint64 key;
    // A change: the members of the store's description it set (StudentColumn,
    // FeeItemColumn, ... as int), counters included; empty for an addition
    // and a deletion.
    QList<int> members = {};
};

// What a list reads again of an announced record through its own query
// restricted to the record's key: its row, no row (the query does not give
// the record, or it is gone), or a failed read (the list leaves its rows).
enum class RowRead { Found, Absent, Failed };

class RecordEvents : public QObject {
    Q_OBJECT
public:
    static RecordEvents& instance();
    // Does anything listen? A store's announcement costs nothing otherwise.
    bool heard() const;

signals:
    // The records one commit (or one write outside a transaction) added,
    // changed or deleted, in the order they were first written.
    void recordsWritten(const QList<RecordEvent>& events);
};

Q_DECLARE_METATYPE(RecordEvent)
