/*
 * Manages receipt print styles. PrintStyleWindow fills a ReportList from ListPrintStyles and reads
 * the selected row back into a StyleRow for each button's action. New styles, imports and title
 * changes go through PrintStyleDialog: the window sets editMode, SourceFile and CurrentRow and
 * prepares the dialog before running it. The dialog's save calls ChangeStyle or SaveNewStyle and
 * leaves the stored row in SavedRow, which the window then writes into its list. Design, export,
 * restore and delete act on the selected row directly.
 */
#include "receipts/ui/printstylewindow.h"

#include "core/ui/columnlimits.h"
#include "core/database.h"
#include "core/filenames.h"
#include "core/services.h"
#include "core/ui/failure.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "receipts/printreceipt.h"
#include "receipts/ui/receiptprinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

// ---------------------------------------------------------------- style dialog

PrintStyleDialog::PrintStyleDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::PrintStyle);
    setWindowTitle(QStringLiteral("编辑样式"));
    setFixedSize(347, 282);
    auto* grid = new QGridLayout(this);
    auto* l0 = new QLabel(QStringLiteral("样式类型："), this);
    l0->setStyleSheet(QStringLiteral("color: gray"));
    kindBox = new QComboBox(this);
    kindBox->setObjectName(QStringLiteral("ComboBox1"));
    styleNameEdit = new QLineEdit(this);
    styleNameEdit->setObjectName(QStringLiteral("Edit1"));
    LimitToLength(styleNameEdit, 50);
    titleEdit = new QLineEdit(this);
    titleEdit->setObjectName(QStringLiteral("Edit2"));
    LimitToLength(titleEdit, 50);
    auto* l3 = new QLabel(QStringLiteral("打印文件："), this);
    l3->setStyleSheet(QStringLiteral("color: gray"));
    printFileEdit = new QLineEdit(this);
    printFileEdit->setObjectName(QStringLiteral("Edit3"));
    printFileEdit->setReadOnly(true);
    defaultStyleCheck = new QCheckBox(PrintStyleColumns().caption(PrintStyleColumn::Default), this);
    defaultStyleCheck->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(l0, 0, 0);
    grid->addWidget(kindBox, 0, 1);
    grid->addWidget(new QLabel(PrintStyleColumns().label(PrintStyleColumn::Name), this), 1, 0);
    grid->addWidget(styleNameEdit, 1, 1);
    grid->addWidget(new QLabel(PrintStyleColumns().label(PrintStyleColumn::Title), this), 2, 0);
    grid->addWidget(titleEdit, 2, 1);
    grid->addWidget(l3, 3, 0);
    grid->addWidget(printFileEdit, 3, 1);
    grid->addWidget(defaultStyleCheck, 4, 1);
    auto* buttons = new QHBoxLayout;
    saveButton = PlainButton(this, "BitBtn2", QStringLiteral("保存(&S)"));
    cancelButton = PlainButton(this, "BitBtn3", QStringLiteral("取消(&C)"));
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(saveButton, &QPushButton::clicked, this, &PrintStyleDialog::onSaveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &PrintStyleDialog::onCancelClicked);
    // Filtered so Enter walks kind, name, title and file on to 保存 instead of acting on the dialog.
    for (QWidget* w : std::initializer_list<QWidget*>{kindBox, styleNameEdit, titleEdit, printFileEdit})
        w->installEventFilter(this);
}

void PrintStyleDialog::prepare()
{
    // Set first, so showEvent and onSaveClicked prepare only a dialog that nobody prepared. Text
    // set after prepare, as runEdit does with an imported style's name, is then not overwritten by
    // a second fill.
    m_prepared = true;
    kindBox->clear();
    kindBox->addItem(QStringLiteral("收据"));
    kindBox->setCurrentIndex(0);
    // 收据 is the only kind offered, and it cannot be changed.
    kindBox->setEnabled(false);
    if (editMode == EditMode::Change) {
        styleNameEdit->setText(CurrentRow.styleName);
        titleEdit->setText(CurrentRow.title);
        printFileEdit->setText(CurrentRow.printFile);
        defaultStyleCheck->setChecked(CurrentRow.isDefault);
    } else {
        // A new style starts with the title 收据 and no print file; the name box and the default
        // tick are not touched here.
        titleEdit->setText(QStringLiteral("收据"));
        printFileEdit->clear();
    }
    styleNameEdit->setFocus();
    // end(false) puts the cursor after the text without selecting it.
    styleNameEdit->end(false);
}

void PrintStyleDialog::showEvent(QShowEvent* e)
{
    if (!m_prepared)
        prepare();
    QDialog::showEvent(e);
    // Repeated after the base showEvent, so each showing starts in the name box with the cursor at
    // its end.
    styleNameEdit->setFocus();
    styleNameEdit->end(false);
}

bool PrintStyleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == kindBox) styleNameEdit->setFocus();
            else if (watched == styleNameEdit) titleEdit->setFocus();
            else if (watched == titleEdit) printFileEdit->setFocus();
            else if (watched == printFileEdit) saveButton->setFocus();
            // Consumed in all four widgets, so Enter only moves focus and never saves by itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PrintStyleDialog::onSaveClicked()
{
    // A save without a prior prepare fills the fields first, so the fields reflect editMode and
    // CurrentRow.
    if (!m_prepared)
        prepare();
    bool ok = false;
    RunReported(this, QStringLiteral("保存失败！"), [&] {
        // Without AppDb nothing is saved and ok stays false, so the dialog stays open.
        if (!AppDb)
            return;
        // Only SaveNewStyle is given SourceFile: the imported file's path, or empty for 新增样式.
        const StyleResult r = editMode == EditMode::Change
                                  ? ChangeStyle(*AppDb, CurrentRow, styleNameEdit->text(), titleEdit->text(), defaultStyleCheck->isChecked())
                                  : SaveNewStyle(*AppDb, styleNameEdit->text(), titleEdit->text(), defaultStyleCheck->isChecked(), SourceFile);
        if (!r.ok) {
            MsgInfo(this, r.message);
            // The name takes the focus when both focusName and focusTitle are set.
            if (r.focusName)
                styleNameEdit->setFocus();
            else if (r.focusTitle)
                titleEdit->setFocus();
            return;
        }
        // SavedRow holds the row as stored, and runEdit writes it into the list.
        SavedRow = r.row;
        ok = true;
        accept();
    });
    return ok;
}

// ---------------------------------------------------------------- style list

PrintStyleWindow::PrintStyleWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::PrintStyleList);
    setWindowTitle(QStringLiteral("打印配置"));
    // Closing hides the window without deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(499, 468);
    auto* row = new QHBoxLayout(this);
    styleList = new ReportList(this);
    styleList->setObjectName(QStringLiteral("DBGrid1"));
    // The list calls the style file the file it prints with (打印文件).
    styleList->setColumns({{PrintStyleColumns().caption(PrintStyleColumn::Name), 110}, {PrintStyleColumns().caption(PrintStyleColumn::Title), 70},
                    {QStringLiteral("打印文件"), 90}, {PrintStyleColumns().caption(PrintStyleColumn::Default), 60}});
    row->addWidget(styleList, 1);
    auto* col = new QVBoxLayout;
    editStyleButton = PlainButton(this, "BitBtn1", QStringLiteral("编辑样式"));
    newStyleButton = PlainButton(this, "BitBtn2", QStringLiteral("新增样式"));
    changeTitleButton = PlainButton(this, "BitBtn8", QStringLiteral("修改抬头"));
    importReceiptButton = PlainButton(this, "BitBtn11", QStringLiteral("导入收据"));
    exportStyleButton = PlainButton(this, "BitBtn4", QStringLiteral("导出样式"));
    restoreDefaultButton = PlainButton(this, "BitBtn9", QStringLiteral("恢复默认样式"));
    deleteStyleButton = PlainButton(this, "BitBtn7", QStringLiteral("删除样式"));
    closeButton = PlainButton(this, "BitBtn3", QStringLiteral("退出(&C)"));
    for (QPushButton* b : {editStyleButton, newStyleButton, changeTitleButton, importReceiptButton, exportStyleButton, restoreDefaultButton, deleteStyleButton})
        col->addWidget(b);
    col->addStretch();
    col->addWidget(closeButton);
    row->addLayout(col);
    connect(editStyleButton, &QPushButton::clicked, this, &PrintStyleWindow::onEditStyleClicked);
    connect(newStyleButton, &QPushButton::clicked, this, &PrintStyleWindow::onNewStyleClicked);
    connect(changeTitleButton, &QPushButton::clicked, this, &PrintStyleWindow::onChangeTitleClicked);
    connect(importReceiptButton, &QPushButton::clicked, this, &PrintStyleWindow::onImportReceiptClicked);
    connect(exportStyleButton, &QPushButton::clicked, this, &PrintStyleWindow::onExportStyleClicked);
    connect(restoreDefaultButton, &QPushButton::clicked, this, &PrintStyleWindow::onRestoreDefaultClicked);
    connect(deleteStyleButton, &QPushButton::clicked, this, &PrintStyleWindow::onDeleteStyleClicked);
    connect(closeButton, &QPushButton::clicked, this, &PrintStyleWindow::onCloseClicked);
    loadRows();
}

QStringList PrintStyleWindow::rowCells(const StyleRow& r)
{
    // Six cells for four visible columns. currentRow reads the last two back with hiddenInt(row,
    // 0) and hiddenInt(row, 1) as recId and curNo, so this order and that one must match.
    return {r.styleName, r.title, r.printFile, r.isDefault ? QStringLiteral("是") : QStringLiteral("否"),
            QString::number(r.recId), QString::number(r.curNo)};
}

void PrintStyleWindow::loadRows()
{
    RunReported(this, QStringLiteral("读取打印样式失败！"), [&] {
        ListRows rows;
        // Without AppDb the list is filled with no rows.
        for (const StyleRow& r : AppDb ? ListPrintStyles(*AppDb) : QList<StyleRow>())
            rows.append(rowCells(r));
        styleList->fill(std::move(rows));
    });
}

std::optional<StyleRow> PrintStyleWindow::currentRow() const
{
    const int row = styleList->currentIndex().row();
    // With no current row (-1) the result is nullopt, and the actions that need a row return at
    // once.
    if (row < 0)
        return std::nullopt;
    StyleRow r;
    r.styleName = styleList->text(row, 0);
    r.title = styleList->text(row, 1);
    r.printFile = styleList->text(row, 2);
    // Any cell text other than 是 reads as not default.
    r.isDefault = styleList->text(row, 3) == QStringLiteral("是");
    r.recId = styleList->hiddenInt(row, 0);
    r.curNo = styleList->hiddenInt(row, 1);
    return r;
}

int PrintStyleWindow::rowCount() const { return styleList->rowCount(); }

void PrintStyleWindow::setCurrentRow(int index)
{
    styleList->selectRow(index);
}

void PrintStyleWindow::runEdit(EditMode mode, const QString& source, const QString& name)
{
    PrintStyleDialog dlg(this);
    dlg.editMode = mode;
    dlg.SourceFile = source;
    // Only a change gets the selected row; a new style leaves CurrentRow as a default StyleRow.
    if (const std::optional<StyleRow> r = currentRow(); r && mode == EditMode::Change)
        dlg.CurrentRow = *r;
    dlg.prepare();
    if (!name.isEmpty())
        dlg.styleNameEdit->setText(name);
    // execEditDialog, when set, runs the dialog in place of exec(), and its result is checked the
    // same way.
    const int result = execEditDialog ? execEditDialog(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return;
    // The saved row shows at once; the list is sorted again only when reopened.
    if (mode == EditMode::Change) {
        if (const int row = styleList->currentIndex().row(); row >= 0)
            styleList->rows()->setRowCells(row, rowCells(dlg.SavedRow));
    } else {
        styleList->appendRow(rowCells(dlg.SavedRow), true);
    }
}

void PrintStyleWindow::onEditStyleClicked()
{
    const std::optional<StyleRow> r = currentRow();
    if (!r)
        return;
    // The checks run in order: an empty print file, then a name that is not a plain file name,
    // then a file missing under StyleFilePath. Only a plain name is ever turned into a path.
    if (r->printFile.isEmpty()) {
        MsgInfo(this, QStringLiteral("请选择您要编辑的报表！"));
        return;
    }
    if (!IsPlainFileName(r->printFile)) {
        MsgWarn(this, RefusedFileNameMessage(r->printFile));
        return;
    }
    if (!QFileInfo(StyleFilePath(r->printFile)).isFile()) {
        MsgInfo(this, QStringLiteral("报表文件不存在或丢失！"));
        return;
    }
    // Design starts with the style's recId and one copy.
    PrintReceipt(ReceiptPrintAction::Design, 0, QString(), r->recId, 1, this);
}

void PrintStyleWindow::onNewStyleClicked() { runEdit(EditMode::New, QString(), QString()); }

void PrintStyleWindow::onChangeTitleClicked()
{
    // Changing the title needs a selected row, which runEdit copies into the dialog.
    if (!currentRow())
        return;
    runEdit(EditMode::Change, QString(), QString());
}

void PrintStyleWindow::onImportReceiptClicked()
{
    const QString file = Ui().openFileName(this, QStringLiteral("导入收据"), QString(), QStringLiteral("报表文件 (*.fr3 *.FR3)"));
    if (file.isEmpty())
        return;
    // The absolute path becomes SourceFile, and the name before the last dot becomes the suggested
    // style name: 年度.收据.fr3 suggests 年度.收据.
    runEdit(EditMode::New, QFileInfo(file).absoluteFilePath(), QFileInfo(file).completeBaseName());
}

void PrintStyleWindow::onExportStyleClicked()
{
    const std::optional<StyleRow> r = currentRow();
    if (!r)
        return;
    // The suggested target is the style's name with .fr3; ExportStyle's returned text is shown
    // whatever the outcome.
    const QString target = Ui().saveFileName(this, QStringLiteral("导出样式"), r->styleName + QStringLiteral(".fr3"),
                                             QStringLiteral("报表文件 (*.fr3 *.FR3)"));
    if (target.isEmpty())
        return;
    MsgInfo(this, ExportStyle(*r, target));
}

void PrintStyleWindow::onRestoreDefaultClicked()
{
    const std::optional<StyleRow> r = currentRow();
    if (!r)
        return;
    // Nothing is restored unless the question is answered yes; RestoreDefaultStyle's returned text
    // is then shown.
    if (!MsgAsk(this, QStringLiteral("是否确定恢复默认样式？")))
        return;
    MsgInfo(this, RestoreDefaultStyle(*r));
}

void PrintStyleWindow::onDeleteStyleClicked()
{
    const std::optional<StyleRow> r = currentRow();
    if (!r)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    // The row is copied before the lambda; the list row is removed only if DeleteStyle returns
    // without throwing.
    const StyleRow row = *r;
    RunReported(this, QStringLiteral("删除失败！"), [&] {
        DeleteStyle(*AppDb, row);
        if (const int row = styleList->currentIndex().row(); row >= 0)
            styleList->removeRow(row);
    });
}
