/*
 * Hosts both receipt-entry frames in one page: a strip of tool buttons on top (the layout switch
 * and two import buttons) over a client area that holds the grid frame in a layout and the
 * one-item frame placed and centred by hand. build() creates and resets both frames once, and the
 * stored layout setting decides which one is shown first. After that, the page acts on the frame
 * on show, not on the setting. Switching, copying a receipt and starting one for a student all go
 * through showLayout, which shows the target, may draw a new receipt number, hides the other
 * frame, focuses the student box and stores the choice. OpenReceiptEntryPage keeps one page per
 * run and hands it to the main window's hooks when they are set.
 */
#include "receipts/ui/receiptentrypage.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/numbering.h"
#include "core/services.h"
#include "core/ui/failure.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/ui/handovers.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"

#include <QApplication>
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

// kToGrid is the switch button's caption while the grid is on show, kToOneItem while the one-item
// frame is; showLayout also builds its failure message from the caption of the button just
// pressed.
const QString kToGrid = QStringLiteral("切换到无明细模式");
const QString kToOneItem = QStringLiteral("切换到有明细模式");

QToolButton* stripButton(QWidget* parent, const char* name, const QString& caption, const QString& colour, int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAutoRaise(true);
    // Fixed at the strip's own 18-pixel height, so the strip never grows with its buttons.
    b->setFixedSize(width, 18);
    b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: %1; } QToolButton:disabled { color: gray; }")
                         .arg(colour));
    return b;
}

void storeLayout(EntryLayout layout)
{
    // With no database open the choice is simply not kept.
    if (AppDb)   // a failed store is not reported: the stored setting keeps its old value
        StoreReceiptLayout(*AppDb, layout);
}

}   // namespace

ReceiptEntryPage::ReceiptEntryPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(WindowId::ReceiptEntry);
    setWindowTitle(QStringLiteral("单据录入"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    // Follows the main window's client area but never goes below the minimum size: a client area
    // of 800x600 gives 835x600.
    if (MainClientWidth > 0 && MainClientHeight > 0)
        resize(qMax(MainClientWidth, 835), qMax(MainClientHeight, 500));
    setMinimumSize(835, 500);

    auto* strip = new QWidget(this);
    strip->setFixedHeight(18);
    layoutSwitchButton = stripButton(strip, "SpeedButton1", kToGrid, QStringLiteral("teal"), 120);
    importLineRowsButton = stripButton(strip, "SpeedButton3", QStringLiteral("  批量导入收据1"), QStringLiteral("green"), 110);
    importItemColumnsButton = stripButton(strip, "SpeedButton2", QStringLiteral("  批量导入收据2"), QStringLiteral("green"), 110);
    // The receipt-import wizard on receipts as line rows or with item columns,
    // when the import screens are there.
    const bool canImport = bool(Handover().openImportWizard);
    // Checked once here; each click checks the hook again before calling it.
    importLineRowsButton->setEnabled(canImport);
    importItemColumnsButton->setEnabled(canImport);
    connect(importLineRowsButton, &QToolButton::clicked, this, [this] {
        if (Handover().openImportWizard)
            Handover().openImportWizard(this, ImportKind::ReceiptsLineRows);
    });
    connect(importItemColumnsButton, &QToolButton::clicked, this, [this] {
        if (Handover().openImportWizard)
            Handover().openImportWizard(this, ImportKind::ReceiptsItemColumns);
    });
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(layoutSwitchButton);
    sl->addStretch(1);
    sl->addWidget(importLineRowsButton);
    sl->addWidget(importItemColumnsButton);
    connect(layoutSwitchButton, &QToolButton::clicked, this, &ReceiptEntryPage::onSwitchLayoutClicked);

    m_client = new QWidget(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(strip);
    v->addWidget(m_client, 1);
    build();
}

void ReceiptEntryPage::build()
{
    // Guarded so the two frames are built only once.
    if (m_built)
        return;
    auto* cl = new QVBoxLayout(m_client);
    cl->setContentsMargins(0, 0, 0, 0);
    GridFrame = new ReceiptGridFrame(m_client);
    cl->addWidget(GridFrame);
    GridFrame->setEditMode(EditMode::New);
    GridFrame->setReceiptId(0);
    GridFrame->FillCombos();
    // New mode with id 0 starts each frame on a blank receipt.
    GridFrame->ResetOrLoadReceipt();

    OneItemFrame = new OneItemReceiptFrame(m_client);   // not in the layout: kept centred
    OneItemFrame->setEditMode(EditMode::New);
    OneItemFrame->setReceiptId(0);
    OneItemFrame->FillCombos();
    OneItemFrame->ResetOrLoadReceipt();
    m_built = true;

    // Read only after both frames exist, so exactly one of them is set visible.
    const bool oneItem = AccountSettingsSource::instance().entryLayout() == EntryLayout::OneItem;
    layoutSwitchButton->setText(oneItem ? kToOneItem : kToGrid);
    GridFrame->setVisible(!oneItem);
    OneItemFrame->setVisible(oneItem);
    centreOneItem();
}

void ReceiptEntryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    centreOneItem();
    // Each time the page is shown, the keyboard starts in the student box of the frame on show.
    visibleFrame()->FocusStudent();
}

ReceiptEntryFrame* ReceiptEntryPage::visibleFrame() const
{
    // Decided by what is on show, not by the setting, which a reload of the
    // settings may have changed after a failed store of the layout.
    return oneItemShown() ? static_cast<ReceiptEntryFrame*>(OneItemFrame) : static_cast<ReceiptEntryFrame*>(GridFrame);
}

bool ReceiptEntryPage::oneItemShown() const
{
    // isHidden rather than isVisible: isVisible is false while the page itself is not shown yet,
    // and isHidden is not.
    return OneItemFrame && !OneItemFrame->isHidden();
}

void ReceiptEntryPage::centreOneItem()
{
    if (!m_built)
        return;
    // Centred across and a third of the way down; qMax keeps the frame at the edge when the client
    // area is smaller. A 1000x600 client area and a 700x450 frame give x=150, y=50.
    OneItemFrame->move(qMax(0, (m_client->width() - OneItemFrame->width()) / 2),
                       qMax(0, (m_client->height() - OneItemFrame->height()) / 3));
}

void ReceiptEntryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centreOneItem();
}

void ReceiptEntryPage::keyPressEvent(QKeyEvent* event)
{
    // The page stays open for the whole run: Esc does not close it.
    QWidget::keyPressEvent(event);
}

void ReceiptEntryPage::showLayout(EntryLayout layout, bool checkCode)
{
    const bool oneItem = layout == EntryLayout::OneItem;
    ReceiptEntryFrame* target = oneItem ? static_cast<ReceiptEntryFrame*>(OneItemFrame) : static_cast<ReceiptEntryFrame*>(GridFrame);
    ReceiptEntryFrame* other = oneItem ? static_cast<ReceiptEntryFrame*>(GridFrame) : static_cast<ReceiptEntryFrame*>(OneItemFrame);
    layoutSwitchButton->setText(oneItem ? kToOneItem : kToGrid);
    target->show();
    // The check runs only for switches by the button (CopyReceipt passes false), only while the
    // target's save button is enabled, and only with a database open.
    if (checkCode && target->saveButton->isEnabled() && AppDb) {
        // The number shown may have been taken by the other layout meanwhile.
        try {
            if (ReceiptNumberTaken(*AppDb, target->receiptNumberEdit->text())) {
                // A taken number is replaced by a newly drawn one in the header, in the drawn
                // number and in the box alike.
                const QString code = NextNumber(*AppDb, NumberingRule::Receipts);
                target->model().header.receiptNumber = code;
                target->model().drawnReceiptNumber = code;
                target->receiptNumberEdit->setText(code);
            }
        } catch (const std::exception& e) {
            // A failed check is reported, but the switch still goes ahead.
            ReportFailure(this, (oneItem ? kToGrid : kToOneItem) + QStringLiteral("失败！"), e);
        }
    }
    other->hide();
    centreOneItem();
    target->FocusStudent();
    // Stored last, after the switch is on show; a failed store leaves the shown layout as it is.
    storeLayout(layout);
}

// Flips to whichever layout is not on show now.
void ReceiptEntryPage::onSwitchLayoutClicked() { showLayout(oneItemShown() ? EntryLayout::Grid : EntryLayout::OneItem, true); }

void ReceiptEntryPage::CopyReceipt(int receiptId, EntryLayout layout)
{
    // No check of the number here: the copy starts from a reset, which draws a new one.
    if (layout == EntryLayout::OneItem) {
        if (!oneItemShown())
            showLayout(EntryLayout::OneItem, false);
        OneItemFrame->CopyReceipt(receiptId);
    } else {
        if (oneItemShown())
            showLayout(EntryLayout::Grid, false);
        GridFrame->CopyReceipt(receiptId);
    }
}

void ReceiptEntryPage::StartReceiptForStudent(int studentId)
{
    ReceiptEntryFrame* f = visibleFrame();
    // Reset first, so the student lands on a blank receipt.
    f->ResetOrLoadReceipt();
    QSqlRecord student;
    // If the read fails, student stays an empty record, and ApplyStudentPick then sends the focus
    // to 性别.
    RunReported(this, QStringLiteral("读取学员资料失败！"), [&] { student = f->model().StudentById(studentId); });
    f->ApplyStudentPick(student);
}

// ------------------------------------------------------------ openers

ReceiptEntryPage* OpenReceiptEntryPage(QWidget* mainWindow)
{
    // One page for the whole run: the open one is brought forward.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* open = qobject_cast<ReceiptEntryPage*>(w)) {
            // The open page is brought forward through the hook by its window title.
            if (Handover().activateChild)
                Handover().activateChild(open->windowTitle());
            return open;
        }
    Handovers& hooks = Handover();
    // With the addChild hook the page starts without a parent and the hook takes it; otherwise it
    // is a separate window owned by mainWindow and deleted when closed.
    auto* page = new ReceiptEntryPage(hooks.addChild ? nullptr : mainWindow);
    if (hooks.addChild) {
        hooks.addChild(page);
    } else {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowFlag(Qt::Window);
        page->show();
    }
    return page;
}
