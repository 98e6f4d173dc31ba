#pragma once
// What a name or a code in a sheet refers to among the stored records. A
// text's identity is its visible form (core/visibletext.h): a cell naming 王五
// refers to a stored 王<U+200B>五, and a 学号 LS9 is taken when LS9<U+200B> is
// stored. A name that looks like one stored record's is replaced by that
// record's stored text, so that what the import writes refers to it byte for
// byte and the store's own exact lookups find it (nothing is created beside
// it). Where the stored records that look like it differ among themselves,
// the row or receipt fails with a line naming them (by code where they have
// one).
//
// The cost: a table none of whose rows holds an unseen character (asked of
// its index of such rows, the answer kept until the table changes) is
// matched by today's statements alone; the rows an import writes never hold one in a name or a code (the
// cell reader trims them at a cell's ends and refuses them inside).
#include <QString>

class Database;

// A stored name column: where it is and how its records are named to the clerk.
struct StoredNameColumn {
    const char* table;        // aa_stuclass ...
    const char* column;       // name
    const char* key;          // stuclassid
    const char* code;         // tablecode, or nullptr for a table without codes
    QString caption;          // 班级: what the cell names
    QString codeCaption;      // 编号: what the records' codes are called
};

// The name tables an import matches.
const StoredNameColumn& ClassNames();
const StoredNameColumn& UnitNames();
const StoredNameColumn& PaymentMethodNames();
const StoredNameColumn& RemarkNames();
const StoredNameColumn& StaffNames();
const StoredNameColumn& CategoryNames();
const StoredNameColumn& FeeItemNames();

struct StoredMatch {
    QString text;        // the stored text to use: the name itself when no other stored text looks like it
    qint64 key = 0;      // the first record with that text (by key); 0 when none is stored
    QString code;        // that record's code (tables with codes)
    QString ambiguity;   // several stored records look like the name and differ: why it fails
    bool ok() const { return ambiguity.isEmpty(); }
};

// The stored record the name refers to (see above). An empty name, or a text
// that holds an unseen character itself (a free text with a line break),
// refers to nothing but itself. Throws DbError.
StoredMatch MatchStoredName(Database& db, const StoredNameColumn& where, const QString& name);

// The attending student (不结业) named by name, sex and class.
struct StoredStudent {
    QString name, sex, className;   // the stored texts (the cell's when no student looks like it)
    bool found = false;             // a stored student looks like it
    QString ambiguity;              // several students look like it and differ: why it fails
    bool ok() const { return ambiguity.isEmpty(); }
};
StoredStudent MatchAttendingStudent(Database& db, const QString& name, const QString& sex, const QString& className);
