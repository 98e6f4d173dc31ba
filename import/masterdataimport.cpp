#include "import/masterdataimport.h"

#include "core/database.h"
#include "core/visibletext.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "import/importbatch.h"
#include "import/importcell.h"
#include "import/importmatch.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/paycycle.h"
#include "core/startup.h"
#include "core/storedtext.h"
#include "core/studentstore.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

QVariant dateOrNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

struct Row {
    // fee items
    QString code, name, model, unit, barcode, category;
    double price = 0;
    qint64 categoryId = 0;
    // students
    QString number, studentName, sex, className, contact, phone, address, inDate, nextDate, outDate, remark;
    PayCycle cycle = PayCycle::FixedDays;
    double cycleDays = 0;
    QString cycleDaysColumn, cycleDaysCell;   // where the days came from, for a refusal
};

// The end of a result line for a 交费方式 that names no payment cycle, naming
// the sheet column and the cell: 列【交费方式】的值“每月”不是交费方式！
QString cellNotChargeCycleText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是交费方式！").arg(column, value);
}

// Days that do not suit the payment cycle: 列【天数/日期】的值“40”不是0至31之间的整数！
// for a cycle by the day of the month, 列【天数/日期】的值“-3”不能小于0！ for 固定天数.
QString cellNotCycleDaysText(const QString& column, const QString& value, bool dayOfMonth)
{
    return (dayOfMonth ? QStringLiteral("列【%1】的值“%2”不是0至31之间的整数！") : QStringLiteral("列【%1】的值“%2”不能小于0！"))
        .arg(column, value);
}

// Stores one cell, read as its column needs it, in the field its key fills
// (none: passed over). Empty: taken; else the end of the row's result line
// (the column and the cell) for a cell that does not convert.
QString take(Row& r, const ImportKey* key, const QString& column, const ImportValue& v)
{
    if (!v.ok())
        return v.failure;
    if (!key)
        return QString();
    if (key->table == &FeeItemStore::Columns()) {
        using C = FeeItemColumn;
        switch (C(key->member)) {
        case C::Code: r.code = v.text; break;
        case C::Name: r.name = v.text; break;
        case C::Model: r.model = v.text; break;
        case C::Unit: r.unit = v.text; break;
        case C::Price: if (!v.blank) r.price = v.number; break;
        case C::Barcode: r.barcode = v.text; break;
        case C::Category: r.category = v.text; break;   // the category's name
        default: break;
        }
        return QString();
    }
    if (key->table != &StudentStore::Columns())
        return QString();
    using C = StudentColumn;
    switch (C(key->member)) {
    case C::Code: r.number = v.text; break;
    case C::Name: r.studentName = v.text; break;
    case C::Sex: r.sex = v.text; break;
    case C::Class: r.className = v.text; break;
    case C::Contact: r.contact = v.text; break;
    case C::Phone: r.phone = v.text; break;
    case C::Address: r.address = v.text; break;
    case C::InDate: r.inDate = v.text; break;
    case C::ChargeType:
        // Empty: the default; any other text must be one of the cycle names.
        if (!v.blank) {
            const std::optional<PayCycle> named = PayCycleNamed(v.text);
            if (!named)
                return cellNotChargeCycleText(column, v.text);
            r.cycle = *named;
        }
        break;
    case C::CycleDays:
        if (!v.blank) {
            r.cycleDays = v.number;
            r.cycleDaysColumn = column;
            r.cycleDaysCell = v.text;
        }
        break;
    case C::NextDate: r.nextDate = v.text; break;
    case C::OutDate: r.outDate = v.text; break;
    case C::Remark: r.remark = v.text; break;
    default: break;
    }
    return QString();
}

void writeFeeItem(Database& db, ImportBatch& batch, Row& r)
{
    FeeItemRow item;
    item.code = r.code;
    item.name = BoundText(r.name);
    item.categoryId = r.categoryId;
    item.model = BoundText(r.model);
    item.unit = BoundText(r.unit);
    item.price = r.price;
    item.barcode = BoundText(r.barcode);
    FeeItemStore::Insert(db, item, &r.code);
    if (!r.unit.isEmpty())
        batch.ensureNamed(SimpleKind::Unit, r.unit);
}

void writeStudent(Database& db, ImportBatch& batch, Row& r)
{
    const StudentRow row = StudentStore::RowOf({.code = r.number,
                                                .name = r.studentName,
                                                .sex = r.sex,
                                                .className = r.className,
                                                .contact = r.contact,
                                                .phone = r.phone,
                                                .address = r.address,
                                                .inDate = dateOrNull(r.inDate),
                                                .cycle = r.cycle,
                                                .cycleDays = r.cycleDays,
                                                .nextDate = dateOrNull(r.nextDate),
                                                .outDate = dateOrNull(r.outDate),
                                                .remark = r.remark});
    StudentStore::Insert(db, row, &r.number);
    if (!r.className.isEmpty())
        batch.ensureNamed(SimpleKind::StuClass, r.className);
}

// Reads the mapped cells of sheet row i into r. Returns the first cell that
// does not convert (its row fails: nothing of it is written); *anything tells
// whether the row holds a single value at all.
QString readRow(const SheetTable& sheet, const ImportMapping& mapping, const QList<int>& columns,
                const QList<ColumnKind>& kinds, const QList<const ImportKey*>& keys, ImportKind kind, int i, Row& r,
                bool* anything)
{
    *anything = false;
    QString cellError;
    for (int k = 0; k < mapping.size(); ++k) {
        if (columns.at(k) < 0)
            continue;
        const SheetCell& cell = sheet.cell(i, columns.at(k));
        *anything = *anything || CellHoldsAnything(cell);
        if (!cellError.isEmpty())
            continue;
        cellError = take(r, keys.at(k), mapping.at(k).column, ReadImportCell(cell, kinds.at(k), mapping.at(k).column));
    }
    // The days are checked against the cycle once both cells are read (in
    // either order), as the student dialog checks them.
    if (cellError.isEmpty() && kind != ImportKind::FeeItems && !r.cycleDaysCell.isEmpty()
        && !CycleDaysFit(r.cycle, r.cycleDays))
        cellError = cellNotCycleDaysText(r.cycleDaysColumn, r.cycleDaysCell, r.cycle != PayCycle::FixedDays);
    return cellError;
}

// The checks against the stored records, outside the row's transaction: a
// code already taken fails the row (the returned line); a fee item's category
// name is looked up to its key. Codes and names are matched by what they look
// like (import/importmatch.h): a class, unit or category that looks like one
// stored record's name is that record, its stored text written.
QString checkAgainstStored(Database& db, Row& r, bool items, int rowNo)
{
    // Made only for a row that fails (a sound row costs no text).
    auto failed = [rowNo] { return QStringLiteral("导入失败！行(%1)").arg(rowNo); };
    QString error;
    auto unclear = [&](const StoredMatch& m) {
        if (!m.ok() && error.isEmpty())
            error = failed() + m.ambiguity;
        return m.ok();
    };
    if (items) {
        if (!r.code.isEmpty()
            && FeeItemStore::CountCode(db, r.code) > 0)
            error = failed() + QStringLiteral("项目编号重复！");
        if (!r.category.isEmpty()) {
            if (TableHoldsUnseenText(db, "aa_goodstype")) {
                const StoredMatch m = MatchStoredName(db, CategoryNames(), r.category);
                if (unclear(m) && m.key != 0)
                    r.categoryId = m.key;
            } else {
                const QVariant id = ImportScalar(
                    db, QStringLiteral("select goodstypeid from aa_goodstype where name=? order by goodstypeid"), {r.category});
                if (id.isValid() && !id.isNull())
                    r.categoryId = id.toLongLong();
            }
        }
        if (error.isEmpty()) {
            const StoredMatch unit = MatchStoredName(db, UnitNames(), r.unit);
            if (unclear(unit))
                r.unit = unit.text;
        }
        return error;
    }
    if (!r.number.isEmpty()
        && StudentStore::CountCode(db, r.number) > 0)
        return failed() + QStringLiteral("学员学号重复！");
    const StoredMatch stuClass = MatchStoredName(db, ClassNames(), r.className);
    if (unclear(stuClass))
        r.className = stuClass.text;
    return error;
}

// Writes one record in a transaction of its own and adds its result line.
void writeRecord(Database& db, ImportBatch& batch, Row& r, bool items, int rowNo)
{
    // Plain concatenation: QString::arg costs more than the row's statements' binding.
    const QString number = QString::number(rowNo);
    const QString failed = QStringLiteral("导入失败！行【") + number + QStringLiteral("】");
    try {
        batch.open();
        RecordUnit unit(db);
        if (items)
            writeFeeItem(db, batch, r);
        else
            writeStudent(db, batch, r);
        unit.commit();
        batch.succeeded(QStringLiteral("导入成功！行(") + number + QLatin1Char(')'), failed);
    } catch (const std::exception& e) {
        LogCaughtError(e);
        batch.failed(failed);
    }
}

}  // namespace

ImportRun ImportMasterDataWorker(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind,
                                 const ImportProgress& progress)
{
    ImportRun run;
    const bool items = kind == ImportKind::FeeItems;
    // The sheet column of every mapping row (-1 unmapped).
    QList<int> columns;
    QList<ColumnKind> kinds;   // how each is read
    QList<const ImportKey*> keys;   // the field each fills
    for (const ImportMappingRow& m : mapping) {
        columns << (m.column.isEmpty() ? -1 : sheet.columnIndex(m.column));
        kinds << ColumnKindOf(m.key);
        keys << FindImportKey(kind, m.key);
    }

    const int total = int(sheet.rows.size());
    ImportBatch batch(db, run);
    for (int i = 0; i < total; ++i) {
        // A stop request ends the run between two records: those written stay.
        if (TerminationRequested())
            break;
        // Result lines name the row as the spreadsheet program shows it.
        const int rowNo = sheet.sheetRowNumber(i);
        Row r;
        bool anything = false;
        const QString cellError = readRow(sheet, mapping, columns, kinds, keys, kind, i, r, &anything);
        // A row without a single value creates no nameless record.
        if (!anything) {
            if (progress)
                progress(i + 1, total);
            continue;
        }

        if (!cellError.isEmpty()) {
            batch.failed(QStringLiteral("导入失败！行(%1)").arg(rowNo) + cellError);
            batch.afterRecord();
            if (progress)
                progress(i + 1, total);
            continue;
        }
        QString error;
        try {
            error = checkAgainstStored(db, r, items, rowNo);
        } catch (const std::exception& e) {
            LogCaughtError(e);
            // The checks failed outside the row's transaction: the run ends here,
            // with a line for this row, and the error log is still written.
            batch.failed(QStringLiteral("导入失败！行【%1】").arg(rowNo));
            break;
        }

        if (error.isEmpty())
            writeRecord(db, batch, r, items, rowNo);
        else
            batch.failed(error);
        batch.afterRecord();
        if (progress)
            progress(i + 1, total);
    }
    batch.finish();
    WriteImportErrorLog(run.errorLines);
    return run;
}
