#pragma once
// A list that shows records of one kind follows what the stores tell of them
// once their writes are stored (core/recordevents.h), whoever wrote them (a
// record dialog, a batch command, the receipt save, an import): a record
// added gets its row appended, the last one a commit added selected (as a
// new record is shown); a changed record it holds has its row read again in
// place, where it stands, kept selected and ticked. A record dialog therefore
// never touches its list's rows.
#include "core/recordevents.h"

#include <QStringList>

#include <functional>

class ReportList;

// One record's cells as the list shows them (visible, then hidden); false
// when it is not found or the read failed (the list leaves its row as it is).
using RecordRowReader = std::function<bool(qint64 key, QStringList* cells)>;

// From now on, for the list's lifetime. hiddenKey: the hidden value that holds
// a row's key (ReportList::hiddenText).
void FollowRecords(ReportList* list, RecordKind kind, int hiddenKey, RecordRowReader readRow);
