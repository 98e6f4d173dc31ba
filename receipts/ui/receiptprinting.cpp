#include "receipts/ui/receiptprinting.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/listconventions.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "receipts/printreceipt.h"
#include "report/reportservices.h"
#include "sms/smsqueue.h"

#include <QTreeWidget>
#include <functional>

namespace {

// One receipt of a batch: its number and id from the list row, and how to
// show the row as printed.
struct BatchRow {
    QString billCode;
    int saleId = 0;
    std::function<void()> markPrinted;
};

// The batch as one job: every receipt's pages in the order given, each counted,
// logged and (after printing, when the settings say so) its notice queued.
void printBatch(const QList<BatchRow>& rows, int styleRecId, QWidget* parent)
{
    if (!ShareDM1 || rows.isEmpty())
        return;
    Database& db = *ShareDM1;
    try {
        PrintStyle style;
        rpt::Report report;
        if (!LoadPrintStyle(db, styleRecId, &style, &report, parent))
            return;
        // The wait popup while the job is prepared; hidden with its usual text back on every way out.
        struct WaitPopup {
            WaitPopup()
            {
                if (Form_XT_MyHint) {
                    Form_XT_MyHint->setText(QStringLiteral("正在准备报表，请稍候......"));
                    Form_XT_MyHint->showNow();
                }
            }
            ~WaitPopup() { close(); }
            void close()
            {
                if (Form_XT_MyHint && !closed) {
                    Form_XT_MyHint->hide();
                    Form_XT_MyHint->setText(HintPopup::defaultText());
                }
                closed = true;
            }
            bool closed = false;
        } wait;
        SetReportTitle(report, style);
        rpt::PreparedReport job;
        for (const BatchRow& row : rows) {
            job.append(BuildReceiptPages(db, report, row.saleId));
            if (row.markPrinted)
                row.markPrinted();
            if (SmsSendType == 2)
                QueueReceiptSms(db, row.saleId, row.billCode);
            RecordPrint(db, row.saleId, row.billCode, style.styleName, false);
        }
        job.title = style.styleName;
        wait.close();
        PreviewOrPrint(job, style.styleName, parent);
    } catch (const DbError& e) {
        MsgError(parent, e.message());
    } catch (const std::exception& e) {
        MsgError(parent, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace

void PrintReceipts(QTreeWidget* list, int checkedCount, int styleRecId, QWidget* parent)
{
    if (!list)
        return;
    // The rows of the job in list order: the ticked ones, or the selected one alone.
    QList<QTreeWidgetItem*> items;
    const ListConventions* lc = ListConventions::of(list);
    const int visible = lc ? lc->columnCount() : list->columnCount();
    if (checkedCount == 0) {
        QTreeWidgetItem* sel = lc ? lc->selectedItem() : list->currentItem();
        if (!sel || !sel->isSelected())
            return;
        items.append(sel);
    } else {
        for (int i = 0; i < list->topLevelItemCount() && items.size() < checkedCount; ++i) {
            QTreeWidgetItem* it = list->topLevelItem(i);
            if (it->checkState(0) == Qt::Checked)
                items.append(it);
        }
    }
    QList<BatchRow> rows;
    for (QTreeWidgetItem* it : items)
        rows.append({it->text(visible), it->text(visible + 1).toInt(), [it] {
                         if (Form_XT_ShareControl && Form_XT_ShareControl->ImgBillState1.size() > 1)
                             it->setIcon(0, Form_XT_ShareControl->ImgBillState1.at(1));
                     }});
    printBatch(rows, styleRecId, parent);
}

void PrintReceipts(ReportList* list, int checkedCount, int styleRecId, QWidget* parent)
{
    if (!list)
        return;
    QList<int> picked;
    if (checkedCount == 0) {
        if (list->selectedRow() >= 0)
            picked.append(list->selectedRow());
    } else {
        picked = list->rows()->checkedRows().mid(0, checkedCount);
    }
    QList<BatchRow> rows;
    for (int r : picked) {
        const QPersistentModelIndex keep = list->persistentRow(r);
        rows.append({list->hiddenText(r, 0), list->hiddenInt(r, 1), [list, keep] {
                         if (keep.isValid())
                             list->rows()->setIcon(keep.row(), 1);
                     }});
    }
    printBatch(rows, styleRecId, parent);
}
