#pragma once
// A text's identity is what the clerk sees of it: its visible form, the text
// without the characters a single value may not hold (control characters,
// invisible format characters such as U+200B and U+FEFF, line and paragraph
// separators; core/textutil.h FindRefusedCharacter). No text typed today
// holds one, but a record an earlier version wrote may: 王<U+200B>五 is the
// name 王五 to the program, found by it, matched by it and refused beside it
// as a duplicate.
//
// Who does what:
//  * Every connection (Database::open) has the SQL functions visible(x),
//    the visible form of a text, and ymd(x), a stored date as yyyy-mm-dd
//    (an earlier version wrote 2019-5-1 and 2019/04/29).
//  * Each table whose texts are searched or matched has a partial index of
//    the rows that hold such a character in any of its text columns
//    (ix_<table>_unseen, laid down by the upgrade step AddUnseenTextIndexes).
//    A database without such rows (every new one) answers from an empty
//    index, so a search or a lookup there costs what it cost before.
//  * The conditions below take the stored form through the column's own
//    index (or the scan a search makes anyway) and the visible form through
//    that partial index only: a save never scans a table for it.
#include "core/sqlcondition.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class Database;

// The text without the characters a single value may not hold.
QString VisibleForm(const QString& text);
// Does the text hold such a character (is it not its own visible form)?
bool HasUnseenCharacter(const QString& text);
// Do two texts look the same: equal visible forms, letter case of A-Z aside
// (as the name columns compare)?
bool LooksTheSame(const QString& a, const QString& b);

// Registers visible(x) and ymd(x) on a connection (sqlite3*).
void RegisterTextFunctions(void* sqliteHandle);

// The tables with an index of their rows that hold such a character.
QStringList UnseenTextTables();
// The condition that index is made for (its exact text: a query that states
// it, as the conditions below do, reads the index instead of the table).
QString UnseenRowsCondition(const char* table);
// The upgrade step: lays each table's index down, again when its definition
// differs from the one this program states.
void AddUnseenTextIndexes(Database& db);
// Does any row of the table hold such a character? Through the index.
bool TableHoldsUnseenText(Database& db, const char* table);

// The search condition "column like pattern" that also finds the rows whose
// column's visible form is like it. column is named in the statement as
// alias.column (alias empty: the column alone). Only the table's rows that
// hold such a character are read for the second test.
SqlCondition VisibleLike(Database& db, const char* table, const char* column, const QString& pattern, const char* alias = "");
// The search of several columns at once: "(c1 like p or c2 like p ...)", each
// column as VisibleLike makes it.
SqlCondition VisibleLikeAny(Database& db, const char* table, std::initializer_list<const char*> columns, const QString& pattern,
                            const char* alias = "");
// The lookup condition "column = value" (case-blind, as the column compares)
// that also holds for a row whose column's visible form equals the value's
// visible form. An empty value also matches NULL (ifnull(column,'')).
SqlCondition VisibleEquals(Database& db, const char* table, const char* column, const QString& value, const char* alias = "");
// The condition "column between from and to" on a date column that also
// reads a date an earlier version stored without zero padding (2019-5-1,
// 2019/04/29) as the date it is. from or to empty: no bound on that side.
SqlCondition StoredDateBetween(Database& db, const char* table, const char* column, const QString& from, const QString& to,
                               const char* alias = "");
// A stored date as yyyy-mm-dd (2019-5-1 → 2019-05-01, 2019/04/29 →
// 2019-04-29); the text as it is when it is no date.
QString PaddedDate(const QString& stored);
