#pragma once
// What the stores tell of the records they write, after the write is stored:
// a record added (a student, a staff member, a fee item, a row of a name
// table) and a record whose listed values changed, each by its kind and key,
// as the lists that show such records need to follow them (a list appends the
// added record's row and reads a changed record's row again; no dialog
// patches its list). Deletions are not told: only the list that shows a
// record deletes it, and it removes the row itself.
//
// A store announces a write on the connection that made it
// (Database::announce): told at once when no transaction is open, else when
// that transaction commits, all the records it wrote in one signal (a record
// once, as added when the transaction added it); nothing is told of a
// transaction that rolls back, nor of the part a savepoint undoes. The
// signal comes on the thread of the connection that committed.
#include <QList>
#include <QMetaType>
#include <QObject>

enum class RecordKind { Student, StaffMember, FeeItem, Unit, ReceiptRemark, StudentClass, PaymentMethod };
enum class RecordAction { Added, Changed };

struct RecordEvent {
    RecordKind kind;
    RecordAction action;
    qint64 key;
};

class RecordEvents : public QObject {
    Q_OBJECT
public:
    static RecordEvents& instance();
    // Does anything listen? A store's announcement costs nothing otherwise.
    bool heard() const;

signals:
    // The records one commit (or one write outside a transaction) added or
    // changed, in the order they were first written.
    void recordsWritten(const QList<RecordEvent>& events);
};

Q_DECLARE_METATYPE(RecordEvent)
