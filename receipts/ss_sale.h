#pragma once
// The receipt-entry page "单据录入" (an MDI child that stays open for the whole
// run, carrying both entry layouts) and the modal edit window "单据修改".
#include <QDialog>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class ReceiptFrameBase;
class TFrame_SS_Sale_HideDetail1;
class TFrame_SS_Sale_ShowDetail1;

class TForm_SS_Sale : public QWidget {
    Q_OBJECT
public:
    explicit TForm_SS_Sale(QWidget* parent = nullptr);

    TFrame_SS_Sale_ShowDetail1* GridFrame = nullptr;
    TFrame_SS_Sale_HideDetail1* OneItemFrame = nullptr;
    QMenu* PopupMenu1 = nullptr;       // 复制单据 / 转入开单, clicked by the main window's hand-over
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;

    // The frame on show.
    ReceiptFrameBase* visibleFrame() const;

public slots:
    void SpeedButton1Click();   // switch layout
    void N1Click();             // 复制单据: copy CopySaleId into a new receipt
    void N2Click();             // 转入开单: new receipt for ForwardCompanyId

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void showLayout(bool oneItem, bool checkCode);
    void centreOneItem();
    bool oneItemShown() const;
    QWidget* m_client = nullptr;
    bool m_built = false;
};

class TForm_SS_Edit1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_SS_Edit1(QWidget* parent = nullptr);

    int SaleId = 0;
    int NoDetail = 0;
    int Changed = 0;
    TFrame_SS_Sale_ShowDetail1* GridFrame = nullptr;
    TFrame_SS_Sale_HideDetail1* OneItemFrame = nullptr;

    // Builds the frame and loads SaleId (FormShow); false when the receipt no longer exists.
    bool load();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ReceiptFrameBase* frame() const;
    bool m_loaded = false;
};

// Opens the receipt-entry page as an MDI child of the main window (or activates it).
void OpenReceiptEntryPage(QWidget* mainWindow);
// Edits one stored receipt modally; returns Changed (1 after a successful save).
int EditReceipt(QWidget* parent, int saleId, int noDetail);
