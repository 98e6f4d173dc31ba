#pragma once
// The kinds more than one subsystem names: handed over between the screens of
// two subsystems (core/ui/handovers.h) and passed on to the logic that does
// the work. Each has one enum, used from the hand-over to its last use; a
// number stands for one only where it is stored (a column, a setting), and is
// converted where it is read or written.

// Whether a dialog or a save makes a new record (a new receipt, a new style)
// or changes a stored one.
enum class EditMode { New, Change };

// The two receipt-entry layouts: the grid of lines, or one fee item (无明细模式).
// Stored as the numbers of ss_sale.billtype and of the entry page's stored choice.
enum class EntryLayout { Grid = 0, OneItem = 1 };
// The layout a stored number stands for: 1 the one item, any other the grid.
inline EntryLayout EntryLayoutOf(int stored) { return stored == 1 ? EntryLayout::OneItem : EntryLayout::Grid; }

// What a batch of SMS is about: ticked receipts, or students due to pay. The
// queue stores it as the message's source (sm_sms.referbilltype 4 or 6).
enum class BatchSmsTarget { Receipts, PaymentReminders };

// What an import reads: receipts whose lines are sheet rows (a receipt spans
// the rows its first row counts) or whose fee items stand in columns (the
// receipt wizard), fee items or students (the master-data wizard).
enum class ImportKind { ReceiptsLineRows, ReceiptsItemColumns, FeeItems, Students };
