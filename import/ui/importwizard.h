#pragma once
// The two import wizards, built on one design: step 1 kind, workbook and
// sheet; step 2 the column mapping; step 3 the result lists. A workbook is
// read (its sheet list when it is browsed or its path typed, the chosen sheet
// on "下一步") on a thread of its own under the wait popup: the wizard keeps
// painting and answering meanwhile, with its buttons disabled. The workbook
// whose sheets are listed stays open for "下一步", which reads only the
// chosen sheet from it (an .xls workbook's cells are read once, there); a
// path browsed or typed anew opens its workbook anew. The import runs
// on the GUI thread right after "下一步" returns (the progress bar and the
// progress popup repaint as it goes); while it runs every button is disabled
// and closing the wizard is ignored. The work itself is the import library's
// (import/masterdataimport.h, import/receiptimport.h); this class only reads
// the widgets and shows what the run returns.
#include "import/importmapping.h"
#include "workbook/sheettable.h"

#include <QDialog>
#include <functional>
#include <memory>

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
class WorkbookReader;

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
    QLabel* errorLabel = nullptr;
    QMenu* resultMenu = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* backButton = nullptr;     // 上一步
    QPushButton* nextButton = nullptr;     // 下一步
    QPushButton* closeButton = nullptr;     // 退出
    // The bounds a workbook must stay within (tests make them small).
    WorkbookLimits workbookLimits;

    // The mapping as the editor shows it.
    ImportMapping mapping() const;

public slots:
    void onBrowseClicked();
    void onBackClicked();
    void onNextClicked();
    void onExportSuccesses();
    void onExportErrors();
    void onTemplateClicked();
    void openTemplate(const QString& file);   // opened with the desktop's program
    void onOneItemTemplateClicked();

protected:
    enum class Design { Receipts, MasterData };
    ImportWizard(Design design, ImportKind kind, QWidget* parent);
    ~ImportWizard() override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildWorkbookStep();
    void buildMappingStep();
    void buildResultStep();
    void buildButtons();
    void connectCommands();
    // The kinds this wizard offers, the opener's selected, and step 1 (on the first show).
    void showFirstStep();
    void showStep(int step);
    void fillMapping();
    // The sheet list of the workbook at path (browsed or typed), which the next
    // step then reads, none chosen (the only one chosen when chooseOnlySheet:
    // a typed path); false, with the message shown, when it cannot be read.
    bool loadSheetNames(const QString& path, bool chooseOnlySheet);
    // Runs work (a workbook read) on a thread of its own and waits for it
    // while the wizard goes on handling events, the wait popup shown.
    void readInBackground(const std::function<void()>& work);
    void onWorkbookPathEdited();
    void runImport();
    void exportList(QTreeWidget* list, const QString& file);

    Design m_design;
    QString m_workbookPath;     // the workbook of the last browse, good or not
    // That workbook opened, its sheets listed; none when it could not be read.
    // Used on the reading thread only, while the wizard waits for it.
    std::unique_ptr<WorkbookReader> m_workbook;
    SheetTable m_sheet;
    bool m_importing = false;
    bool m_reading = false;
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
