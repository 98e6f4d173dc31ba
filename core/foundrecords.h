#pragma once
// The stored records a duplicate check finds by a text (a code, a name): the
// ones whose text is the given one as the column compares, and the ones whose
// text only looks the same (an invisible character an earlier version stored
// in it: core/visibletext.h), each with what tells the clerk which record it is.
#include <QList>
#include <QString>

class Database;

struct FoundRecord {
    qint64 key = 0;
    QString text;   // the text matched, as stored
    QString code;   // the record's code (its name again for a table without one)
    QString name;   // the record's name
};

// The records of table whose column holds value or a text that looks the
// same, by key, at most ten. An empty value finds the empty texts ('', not
// NULL), as the column compares. The stored form is found through the
// column's index, the look-alikes through the table's index of the rows that
// hold such a character (VisibleEquals). Throws DbError.
QList<FoundRecord> FindLookAlikes(Database& db, const char* table, const char* key, const char* column, const char* codeColumn,
                                  const char* nameColumn, const QString& value);

// An attending student (useflag 0) whose name, sex and class look like the
// given ones.
struct FoundStudent {
    QString code, name, sex, className;   // as stored (a NULL sex or class as '')
};
// The attending students whose name looks like name (through the name's
// index and the index of rows holding such a character) and whose sex and
// class look like sex and className (an empty one also matches a NULL one),
// by key. Throws DbError.
QList<FoundStudent> FindAttendingLookAlikes(Database& db, const QString& name, const QString& sex, const QString& className);
