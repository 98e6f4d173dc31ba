#pragma once
// The modal edit window "单据修改" of one stored receipt, in either entry layout.
#include "core/ui/handovers.h"

#include <QDialog>

class ReceiptEntryFrame;
class OneItemReceiptFrame;
class ReceiptGridFrame;

class ReceiptEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptEditWindow(QWidget* parent = nullptr);

    int ReceiptId = 0;
    EntryLayout Layout = EntryLayout::Grid;
    bool ReceiptChanged = false;   // a change of the receipt was saved
    ReceiptGridFrame* GridFrame = nullptr;
    OneItemReceiptFrame* OneItemFrame = nullptr;

    // Builds the frame and loads ReceiptId; false when the receipt no longer exists.
    bool load();
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReceiptEntryFrame* frame() const;
    void centreOneItem();
    bool m_loaded = false;
};

// Edits one stored receipt modally; answers whether a change of it was saved.
bool EditReceipt(QWidget* parent, int receiptId, EntryLayout layout);
