#include "receipts/ui/receipteditwindow.h"

#include "core/database.h"
#include "core/services.h"
#include "core/ui/failure.h"
#include "core/ui/windowids.h"
#include "receipts/receiptmodel.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

ReceiptEditWindow::ReceiptEditWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::ReceiptEdit);
    setWindowTitle(QStringLiteral("单据修改"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setMinimumSize(835, 500);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Esc closes the window wherever the keyboard is in it (eventFilter).
    qApp->installEventFilter(this);
}

ReceiptEntryFrame* ReceiptEditWindow::frame() const
{
    return Layout == EntryLayout::OneItem ? static_cast<ReceiptEntryFrame*>(OneItemFrame) : static_cast<ReceiptEntryFrame*>(GridFrame);
}

bool ReceiptEditWindow::load()
{
    if (m_loaded)
        return frame()->model().loaded;
    m_loaded = true;
    // A receipt holding several lines is edited in the grid whatever its kind.
    if (Layout == EntryLayout::OneItem && AppDb)
        RunReported(this, QStringLiteral("读取单据失败！"), [this] { Layout = EditLayoutOf(*AppDb, ReceiptId, Layout); });
    if (Layout == EntryLayout::OneItem) {
        // Kept at its fixed size and centred rather than laid out; built while
        // the window is being shown, so it is shown by hand.
        OneItemFrame = new OneItemReceiptFrame(this);
        centreOneItem();
        OneItemFrame->show();
    } else {
        GridFrame = new ReceiptGridFrame(this);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(GridFrame);
    }
    ReceiptEntryFrame* f = frame();
    f->setEditMode(EditMode::Change);
    f->setReceiptId(ReceiptId);
    f->FillCombos();
    const bool ok = f->ResetOrLoadReceipt();
    f->FocusStudent();
    return ok;
}

void ReceiptEditWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    if (!load()) {
        // The receipt was deleted meanwhile: nothing to edit, nothing written.
        QTimer::singleShot(0, this, [this] {
            MsgInfo(this, ReceiptEntry::MissingReceiptMessage());
            reject();
        });
    }
}

void ReceiptEditWindow::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing a dialog enters its focus widget as Tab would, selecting the
    // student's name: the caret goes back after it.
    if (visible && m_loaded && frame())
        frame()->FocusStudent();
}

void ReceiptEditWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centreOneItem();
}

void ReceiptEditWindow::centreOneItem()
{
    if (Layout == EntryLayout::OneItem && OneItemFrame)
        OneItemFrame->move(qMax(0, (width() - OneItemFrame->width()) / 2), qMax(0, (height() - OneItemFrame->height()) / 3));
}

void ReceiptEditWindow::done(int result)
{
    if (m_loaded && frame())
        ReceiptChanged = frame()->ChangeSaved();
    QDialog::done(result);
}

void ReceiptEditWindow::closeEvent(QCloseEvent* event)
{
    if (m_loaded && frame())
        ReceiptChanged = frame()->ChangeSaved();
    QDialog::closeEvent(event);
}

// Esc closes the window from any of its fields, as 取消 does: from a header
// field, from a grid cell with or without its editor open, from a floating
// editor. It is taken before the field sees it, so a cell editor does not
// keep it for itself. An open drop-down list or lookup list keeps its Esc:
// that closes only the list.
bool ReceiptEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched->isWidgetType()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && static_cast<QWidget*>(watched)->window() == this
        && isVisible() && !QApplication::activePopupWidget() && !(m_loaded && frame() && frame()->lookupShown())) {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool EditReceipt(QWidget* parent, int receiptId, EntryLayout layout)
{
    ReceiptEditWindow dlg(parent);
    dlg.ReceiptId = receiptId;
    dlg.Layout = layout;
    dlg.exec();
    return dlg.ReceiptChanged;
}
