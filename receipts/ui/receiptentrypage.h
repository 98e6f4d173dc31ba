#pragma once
// The receipt-entry page "单据录入": a tab of the main window that stays open
// for the whole run, carrying both entry layouts (receiptgridframe.h, oneitemreceiptframe.h).
#include "core/ui/handovers.h"

#include <QWidget>

class QToolButton;
class ReceiptEntryFrame;
class OneItemReceiptFrame;
class ReceiptGridFrame;

class ReceiptEntryPage : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptEntryPage(QWidget* parent = nullptr);

    ReceiptGridFrame* GridFrame = nullptr;
    OneItemReceiptFrame* OneItemFrame = nullptr;
    QToolButton* layoutSwitchButton = nullptr;
    QToolButton* importItemColumnsButton = nullptr;
    QToolButton* importLineRowsButton = nullptr;

    // The frame on show.
    ReceiptEntryFrame* visibleFrame() const;

public slots:
    void onSwitchLayoutClicked();   // switch layout
    // 复制单据: a new receipt copied from a stored one, in its layout.
    void CopyReceipt(int receiptId, EntryLayout layout);
    // 转入开单: a new receipt for a student, in the layout on show.
    void StartReceiptForStudent(int studentId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void showLayout(EntryLayout layout, bool checkCode);
    void centreOneItem();
    bool oneItemShown() const;
    QWidget* m_client = nullptr;
    bool m_built = false;
};

// Opens the receipt-entry page as a tab of the main window (or brings the open one forward).
ReceiptEntryPage* OpenReceiptEntryPage(QWidget* mainWindow);
