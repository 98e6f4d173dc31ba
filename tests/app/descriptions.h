#pragma once
// Every table's description (core/storecolumns.h), for the tests that walk
// every field of every table, and the field of a table's column by name.
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/receiptwriter.h"
#include "core/settings.h"
#include "core/staffstore.h"
#include "core/studentstore.h"
#include "masterdata/categorytree.h"
#include "receipts/printstyles.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"
#include "system/company.h"
#include "system/gridconfig.h"
#include "system/systemsettings.h"

#include <QList>
#include <QString>

inline QList<const StoreColumns*> AllDescriptions()
{
    return {&StudentStore::Columns(),
            &FeeItemStore::Columns(),
            &StaffStore::Columns(),
            &NamedRows::Columns(SimpleKind::Unit),
            &NamedRows::Columns(SimpleKind::Remark),
            &NamedRows::Columns(SimpleKind::StuClass),
            &NamedRows::Columns(SimpleKind::Chargetype),
            &ReceiptWriter::HeaderColumns(),
            &ReceiptWriter::LineColumns(),
            &CategoryColumns(),
            &CompanyColumns(),
            &GridSettingColumns(),
            &PrintStyleColumns(),
            &AccountSettingColumns(),
            &NumberingRuleColumns(),
            &SmsConfigColumns(),
            &SmsQueueColumns()};
}

// The field of table.column (compared without letter case); the test fails
// loudly on a name no description knows.
inline const FieldEntry& DescribedField(const QString& table, const QString& column)
{
    for (const StoreColumns* d : AllDescriptions())
        if (table.compare(QLatin1String(d->table()), Qt::CaseInsensitive) == 0)
            for (int m = 0; m < d->memberCount(); ++m)
                if (d->field(m).column && column.compare(QLatin1String(d->field(m).column), Qt::CaseInsensitive) == 0)
                    return d->field(m);
    qFatal("no description knows %s.%s", qPrintable(table), qPrintable(column));
}
