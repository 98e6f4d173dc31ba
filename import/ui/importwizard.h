#pragma once
// The two import wizards, built on one design: step 1 kind, workbook and
// sheet; step 2 the column mapping; step 3 the result lists. The import runs
// on the GUI thread right after "下一步" returns (the progress bar and the
// progress popup repaint as it goes); while it runs every button is disabled
// and closing the wizard is ignored. The work itself is the import library's
// (import/masterdataimport.h, import/receiptimport.h); this class only reads
// the widgets and shows what the run returns.
#include "import/importmapping.h"
#include "workbook/sheettable.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;

class ImportWizard : public QDialog {
    Q_OBJECT
public:
    // The kind numbers as the openers pass them: the receipt wizard 0 and 1
    // (layouts 1 and 2), the master-data wizard 0 and 1 (fee items, students).
    int ImportKind = 0;

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTableWidget* ValueListEditor1 = nullptr;
    QTreeWidget* ListView2 = nullptr;   // errors
    QTreeWidget* ListView3 = nullptr;   // successes
    QMenu* PopupMenu1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr;     // 上一步
    QPushButton* BitBtn2 = nullptr;     // 下一步
    QPushButton* BitBtn4 = nullptr;     // 退出

    // The mapping as the editor shows it.
    ImportMapping mapping() const;
    // Picks a column for a mapping row by key (tests; the operator uses the drop-down).
    bool setMappedColumn(const QString& key, const QString& column);
    bool importing() const { return m_importing; }

signals:
    // After every sheet row of a run (tests watch the wizard while it imports).
    void rowImported(int done, int total);
    void importFinished();

public slots:
    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void N1Click();
    void N2Click();
    void Label5Click();
    void Label7Click();

protected:
    enum class Design { Receipts, MasterData };
    ImportWizard(Design design, int importKind, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    ::ImportKind kindOf() const;
    void FormShow();
    void showStep(int step);
    void fillMapping();
    void runImport();
    void exportList(QTreeWidget* list, const QString& file);
    void openTemplate(int link);

    Design m_design;
    QString m_workbookPath;     // the workbook of the last browse, good or not
    SheetTable m_sheet;
    bool m_importing = false;
    bool m_shownOnce = false;
};

class ReceiptImportWizard : public ImportWizard {
    Q_OBJECT
public:
    explicit ReceiptImportWizard(int importKind, QWidget* parent = nullptr);
};

class MasterDataImportWizard : public ImportWizard {
    Q_OBJECT
public:
    explicit MasterDataImportWizard(int importKind, QWidget* parent = nullptr);
};
