#pragma once
// Whether a database file may take the place of the program's database: the
// checks a restore makes of the file as chosen and of its upgraded copy, and
// the check a backup makes of what it wrote. The file is read through a
// read-only SQLite handle and compared with the schema the program creates
// (the delivered database, and that database brought up to date by the
// upgrade steps).
#include "system/schemaread.h"

#include <QString>

// Why a file was refused: the operator's words, and the technical detail
// (SQLite's own text) for the error log.
struct FileProblem {
    QString reason;
    QString detail;
};

enum class FileCheck {
    Basic,       // a database of ours: quick_check is ok, the core tables are there
    Delivered,   // ... its text is UTF-8, nothing in it runs or stands in a table's place (no
                 //     triggers, no views), and it has every table and column of the delivered
                 //     database
    Current,     // ... and every table this version uses, with the columns it reads (each with
                 //     the program's type affinity, default and collation, compared by what
                 //     SQLite does with them), the primary key and UNIQUE
                 //     indexes the program creates and no other UNIQUE index, no CHECK
                 //     constraint, no column that a save cannot fill
};

// Checks the file to the given level; false with the problem otherwise.
bool CheckFileSchema(const QString& file, FileCheck level, FileProblem* problem);

// The schema of the delivered database (upgraded false) or the one this
// version works with (upgraded true), each read once; null with a reason when
// it cannot be read.
const Schema* ReferenceSchema(bool upgraded, QString* error);
