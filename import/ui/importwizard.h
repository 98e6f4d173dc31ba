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
    // What is imported: the opener's kind, then the one 导入类别 shows (the
    // receipt wizard: receipts as line rows or with item columns; the
    // master-data wizard: fee items or students).
    ImportKind importKind = ImportKind::FeeItems;

    QFrame* workbookStep = nullptr;
    QFrame* mappingStep = nullptr;
    QFrame* resultStep = nullptr;
    QFrame* pictureSide = nullptr;
    QComboBox* kindBox = nullptr;
    QLabel* templateLink = nullptr;
    QLabel* oneItemTemplateLink = nullptr;
    QLineEdit* workbookEdit = nullptr;
    QToolButton* browseButton = nullptr;
    QComboBox* sheetBox = nullptr;
    QTableWidget* mappingTable = nullptr;
    QTreeWidget* errorList = nullptr;   // errors
    QTreeWidget* successList = nullptr;   // successes
    QMenu* resultMenu = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* backButton = nullptr;     // 上一步
    QPushButton* nextButton = nullptr;     // 下一步
    QPushButton* closeButton = nullptr;     // 退出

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
    void onBrowseClicked();
    void onBackClicked();
    void onNextClicked();
    void onExportSuccesses();
    void onExportErrors();
    void onTemplateClicked();
    void onOneItemTemplateClicked();

protected:
    enum class Design { Receipts, MasterData };
    ImportWizard(Design design, ImportKind kind, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The kinds this wizard offers, the opener's selected, and step 1 (on the first show).
    void showFirstStep();
    void showStep(int step);
    void fillMapping();
    void runImport();
    void exportList(QTreeWidget* list, const QString& file);

    Design m_design;
    QString m_workbookPath;     // the workbook of the last browse, good or not
    SheetTable m_sheet;
    bool m_importing = false;
    bool m_shownOnce = false;
};

class ReceiptImportWizard : public ImportWizard {
    Q_OBJECT
public:
    explicit ReceiptImportWizard(ImportKind importKind, QWidget* parent = nullptr);
};

class MasterDataImportWizard : public ImportWizard {
    Q_OBJECT
public:
    explicit MasterDataImportWizard(ImportKind importKind, QWidget* parent = nullptr);
};
