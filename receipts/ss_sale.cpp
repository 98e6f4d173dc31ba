/*
 * Two windows are built here. One is the receipt-entry page, which holds both entry layouts and
 * switches between them. The other is the modal edit window, which builds only the layout that
 * NoDetail names. The page builds both frames once in new mode and shows one of them according to
 * ReceiptSampleMode. Switching sets that global and stores it in xt_accountset. The one-item frame
 * sits outside any layout and is re-centred on every show and resize. The edit window loads SaleId
 * on its first show. On close or done it copies the frame's Saved() into Changed, which
 * EditReceipt returns.
 */
#include "receipts/ss_sale.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/services.h"
#include "core/ui/smallui.h"
#include "core/windowregistry.h"
#include "receipts/ss_saleframe.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kToGrid = QStringLiteral("切换到无明细模式");
const QString kToOneItem = QStringLiteral("切换到有明细模式");

QToolButton* stripButton(QWidget* parent, const char* name, const QString& caption, const QString& colour, int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setFixedSize(width, 18);
    b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: %1; } QToolButton:disabled { color: gray; }")
                         .arg(colour));
    return b;
}

void storeMode(bool oneItem)
{
    if (ShareDM1)   // a failed store is not reported: the stored setting keeps its old value
        ShareDM1->UpdateRecords(QStringLiteral("xt_accountset"),
                                oneItem ? QStringLiteral("cfgvalues=1") : QStringLiteral("cfgvalues=0"),
                                QStringLiteral("accountsetid=4"));
}

}   // namespace

TForm_SS_Sale::TForm_SS_Sale(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_SS_Sale"));
    setWindowTitle(QStringLiteral("单据录入"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // When the main client size is known, the page takes it, but never less than 835×500.
    if (MainClientWidth > 0 && MainClientHeight > 0)
        resize(qMax(MainClientWidth, 835), qMax(MainClientHeight, 500));
    setMinimumSize(835, 500);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(18);
    SpeedButton1 = stripButton(strip, "SpeedButton1", kToGrid, QStringLiteral("teal"), 120);
    SpeedButton3 = stripButton(strip, "SpeedButton3", QStringLiteral("  批量导入收据1"), QStringLiteral("green"), 110);
    SpeedButton2 = stripButton(strip, "SpeedButton2", QStringLiteral("  批量导入收据2"), QStringLiteral("green"), 110);
    SpeedButton2->setEnabled(false);   // the receipt-import wizard is not part of this build yet
    SpeedButton3->setEnabled(false);
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(SpeedButton1);
    sl->addStretch(1);
    sl->addWidget(SpeedButton3);
    sl->addWidget(SpeedButton2);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm_SS_Sale::SpeedButton1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = NamedAction(PopupMenu1, "N1", QStringLiteral("复制单据"));
    N2 = NamedAction(PopupMenu1, "N2", QStringLiteral("转入开单"));
    connect(N1, &QAction::triggered, this, &TForm_SS_Sale::N1Click);
    connect(N2, &QAction::triggered, this, &TForm_SS_Sale::N2Click);

    m_client = new QWidget(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(strip);
    v->addWidget(m_client, 1);
    build();
}

void TForm_SS_Sale::build()
{
    // Builds only once; later calls leave the frames and their entries untouched.
    if (m_built)
        return;
    auto* cl = new QVBoxLayout(m_client);
    cl->setContentsMargins(0, 0, 0, 0);
    GridFrame = new TFrame_SS_Sale_ShowDetail1(m_client);
    cl->addWidget(GridFrame);
    // Both frames start in new mode (edit mode 0, sale id 0), each with its combos filled and a
    // fresh receipt.
    GridFrame->setEditMode(0);
    GridFrame->setSaleId(0);
    GridFrame->FillCombos();
    GridFrame->ResetOrLoadBill();

    OneItemFrame = new TFrame_SS_Sale_HideDetail1(m_client);   // not in the layout: kept centred
    OneItemFrame->setEditMode(0);
    OneItemFrame->setSaleId(0);
    OneItemFrame->FillCombos();
    OneItemFrame->ResetOrLoadBill();
    // Must be set before centreOneItem, which does nothing until the frames exist.
    m_built = true;

    SpeedButton1->setText(ReceiptSampleMode ? kToOneItem : kToGrid);
    GridFrame->setVisible(!ReceiptSampleMode);
    OneItemFrame->setVisible(ReceiptSampleMode);
    centreOneItem();
}

void TForm_SS_Sale::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred again here because the client area only has its real size once the page is shown.
    centreOneItem();
    visibleFrame()->FocusCompany();
}

ReceiptFrameBase* TForm_SS_Sale::visibleFrame() const
{
    // Decided by what is on show, not by the setting, which a reload of the
    // settings may have changed after a failed store of the layout.
    return oneItemShown() ? static_cast<ReceiptFrameBase*>(OneItemFrame) : static_cast<ReceiptFrameBase*>(GridFrame);
}

bool TForm_SS_Sale::oneItemShown() const
{
    // Before build this is false, so the grid frame counts as the one on show.
    return OneItemFrame && !OneItemFrame->isHidden();
}

void TForm_SS_Sale::centreOneItem()
{
    if (!m_built)
        return;
    // The frame is centred across and placed a third of the way down, clamped at 0; for example, a
    // 1000×600 client with an 800×450 frame gives x = 100 and y = 50.
    OneItemFrame->move(qMax(0, (m_client->width() - OneItemFrame->width()) / 2),
                       qMax(0, (m_client->height() - OneItemFrame->height()) / 3));
}

void TForm_SS_Sale::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreOneItem();
}

void TForm_SS_Sale::keyPressEvent(QKeyEvent* event)
{
    // The page stays open for the whole run: Esc does not close it.
    QWidget::keyPressEvent(event);
}

void TForm_SS_Sale::showLayout(bool oneItem, bool checkCode)
{
    ReceiptFrameBase* target = oneItem ? static_cast<ReceiptFrameBase*>(OneItemFrame) : static_cast<ReceiptFrameBase*>(GridFrame);
    ReceiptFrameBase* other = oneItem ? static_cast<ReceiptFrameBase*>(GridFrame) : static_cast<ReceiptFrameBase*>(OneItemFrame);
    SpeedButton1->setText(oneItem ? kToOneItem : kToGrid);
    target->show();
    // The check runs only while the target's save button is enabled; a number that is already
    // stored is replaced by one newly drawn from NextBillCode, both in the model and in Edit1. A
    // failed query keeps the shown number.
    if (checkCode && target->BitBtn1->isEnabled() && ShareDM1) {
        // The number shown may have been taken by the other layout meanwhile.
        try {
            const int n = ShareDM1->scalar(QStringLiteral("select count(saleid) as iCnt from ss_sale where billcode=?"),
                                           {target->Edit1->text()}).toInt();
            if (n != 0) {
                const QString code = NextBillCode(*ShareDM1, 4);
                target->model().header.billCode = code;
                target->model().drawnBillCode = code;
                target->Edit1->setText(code);
            }
        } catch (const std::exception&) {
        }
    }
    // The other frame is hidden only after the target is shown, and the global setting, focus and
    // stored setting follow.
    other->hide();
    ReceiptSampleMode = oneItem;
    centreOneItem();
    target->FocusCompany();
    storeMode(oneItem);
}

// Toggles to whichever layout is hidden, with the number check.
void TForm_SS_Sale::SpeedButton1Click() { showLayout(!oneItemShown(), true); }

void TForm_SS_Sale::N1Click()
{
    // No check of the number here: the copy starts from a reset, which draws a new one.
    if (SelectedBillType != 0) {
        if (!oneItemShown())
            showLayout(true, false);
        OneItemFrame->CopyBill();
    } else {
        if (oneItemShown())
            showLayout(false, false);
        GridFrame->CopyBill();
    }
}

void TForm_SS_Sale::N2Click()
{
    ReceiptFrameBase* f = visibleFrame();
    // Reset first, so the student is applied to a new receipt; if the lookup fails, an empty
    // record is passed on.
    f->ResetOrLoadBill();
    QSqlRecord student;
    try {
        student = f->model().StudentById(ForwardCompanyId);
    } catch (const std::exception&) {
    }
    f->ApplyCompanyPick(student);
}

// ------------------------------------------------------------ edit host

TForm_SS_Edit1::TForm_SS_Edit1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_SS_Edit1"));
    setWindowTitle(QStringLiteral("单据修改"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setMinimumSize(835, 500);
    setWindowState(windowState() | Qt::WindowMaximized);
}

ReceiptFrameBase* TForm_SS_Edit1::frame() const
{
    // Chosen by NoDetail; null until load builds it.
    return NoDetail ? static_cast<ReceiptFrameBase*>(OneItemFrame) : static_cast<ReceiptFrameBase*>(GridFrame);
}

bool TForm_SS_Edit1::load()
{
    // A repeated call builds nothing and reports whether the first load found the receipt.
    if (m_loaded)
        return frame()->model().loaded;
    m_loaded = true;
    // Only the grid frame goes into a layout; the one-item frame is placed by resizeEvent.
    if (NoDetail) {
        OneItemFrame = new TFrame_SS_Sale_HideDetail1(this);
    } else {
        GridFrame = new TFrame_SS_Sale_ShowDetail1(this);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(GridFrame);
    }
    ReceiptFrameBase* f = frame();
    f->setEditMode(1);
    f->setSaleId(SaleId);
    f->FillCombos();
    const bool ok = f->ResetOrLoadBill();
    f->FocusCompany();
    return ok;
}

void TForm_SS_Edit1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    // Loads on the first show only; the message and reject are queued on the event loop so that
    // they run after the show has finished.
    if (!load()) {
        // The receipt was deleted meanwhile: nothing to edit, nothing written.
        QTimer::singleShot(0, this, [this] {
            MsgInfo(this, ReceiptEntry::MissingReceiptMessage());
            reject();
        });
    }
}

void TForm_SS_Edit1::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (NoDetail && OneItemFrame)
        OneItemFrame->move(qMax(0, (width() - OneItemFrame->width()) / 2), qMax(0, (height() - OneItemFrame->height()) / 3));
}

void TForm_SS_Edit1::done(int result)
{
    // Checks m_loaded because the frame does not exist before load; the same copy runs in
    // closeEvent, so Changed is set however the window ends.
    if (m_loaded && frame())
        Changed = frame()->Saved();
    QDialog::done(result);
}

void TForm_SS_Edit1::closeEvent(QCloseEvent* event)
{
    if (m_loaded && frame())
        Changed = frame()->Saved();
    QDialog::closeEvent(event);
}

// ------------------------------------------------------------ openers

void OpenReceiptEntryPage(QWidget* mainWindow)
{
    MainWindowHooks& hooks = MainHooks();
    // An existing page is activated instead of opening a second one.
    if (hooks.activateChild && hooks.activateChild(QStringLiteral("单据录入")))
        return;
    // When the main window hosts the page it has no parent here; otherwise it is a top-level
    // window that is deleted on close.
    auto* page = new TForm_SS_Sale(hooks.addChild ? nullptr : mainWindow);
    if (hooks.addChild) {
        hooks.addChild(page);
    } else {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowFlag(Qt::Window);
        page->show();
    }
}

int EditReceipt(QWidget* parent, int saleId, int noDetail)
{
    TForm_SS_Edit1 dlg(parent);
    dlg.SaleId = saleId;
    dlg.NoDetail = noDetail;
    dlg.exec();
    // Changed is read after exec returns, once done or closeEvent has set it.
    return dlg.Changed;
}
