#pragma once
// The print style list "打印配置" and the style dialog "编辑样式".
#include "core/kinds.h"
#include "receipts/printstyles.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class ReportList;

class PrintStyleDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintStyleDialog(QWidget* parent = nullptr);

    // Set by the opener before exec().
    StyleRow CurrentRow;        // the row a change is made to
    EditMode editMode = EditMode::New;   // a new style, or a change of CurrentRow
    QString SourceFile;         // template to copy for a new style (导入收据); empty = the master template
    // After a successful save: the stored row.
    StyleRow SavedRow;

    QComboBox* kindBox = nullptr;
    QLineEdit* styleNameEdit = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* printFileEdit = nullptr;
    QCheckBox* defaultStyleCheck = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // Fills the fields from the members (called by showEvent; tests may call it).
    void prepare();

public slots:
    bool onSaveClicked();
    void onCancelClicked() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_prepared = false;
};

class PrintStyleWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintStyleWindow(QWidget* parent = nullptr);

    ReportList* styleList = nullptr;   // hidden: the style's RecID, its CurNo
    QPushButton *editStyleButton = nullptr, *newStyleButton = nullptr, *changeTitleButton = nullptr, *importReceiptButton = nullptr, *exportStyleButton = nullptr,
                *restoreDefaultButton = nullptr, *deleteStyleButton = nullptr, *closeButton = nullptr;

    // Re-reads the styles (done once when the window is created).
    void loadRows();
    // The style of the selected row, read from the list (none without one).
    std::optional<StyleRow> currentRow() const;
    int rowCount() const;
    void setCurrentRow(int index);

    // Opens the style dialog (modal); the opener hook lets tests drive it instead.
    static inline std::function<int(PrintStyleDialog&)> execEditDialog;

public slots:
    void onEditStyleClicked();    // 编辑样式
    void onNewStyleClicked();    // 新增样式
    void onChangeTitleClicked();    // 修改抬头
    void onImportReceiptClicked();   // 导入收据
    void onExportStyleClicked();    // 导出样式
    void onRestoreDefaultClicked();    // 恢复默认样式
    void onDeleteStyleClicked();    // 删除样式
    void onCloseClicked() { reject(); }

private:
    static QStringList rowCells(const StyleRow& row);
    void runEdit(EditMode mode, const QString& source, const QString& name);
};
