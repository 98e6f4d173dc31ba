#include "receipts/ui/printstylewindow.h"

#include "core/database.h"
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
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    auto* l3 = new QLabel(QStringLiteral("打印文件："), this);
    l3->setStyleSheet(QStringLiteral("color: gray"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setReadOnly(true);
    CheckBox1 = new QCheckBox(QStringLiteral("默认样式"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(l0, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("样式名称："), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("自定义抬头："), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(l3, 3, 0);
    grid->addWidget(Edit3, 3, 1);
    grid->addWidget(CheckBox1, 4, 1);
    auto* buttons = new QHBoxLayout;
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("保存(&S)"));
    BitBtn3 = PlainButton(this, "BitBtn3", QStringLiteral("取消(&C)"));
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    grid->addLayout(buttons, 5, 0, 1, 2);
    connect(BitBtn2, &QPushButton::clicked, this, &PrintStyleDialog::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &PrintStyleDialog::BitBtn3Click);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, Edit1, Edit2, Edit3})
        w->installEventFilter(this);
}

void PrintStyleDialog::prepare()
{
    m_prepared = true;
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("收据"));
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(false);
    if (EditMode == 1) {
        Edit1->setText(CurrentRow.styleName);
        Edit2->setText(CurrentRow.title);
        Edit3->setText(CurrentRow.printFile);
        CheckBox1->setChecked(CurrentRow.isDefault);
    } else {
        Edit2->setText(QStringLiteral("收据"));
        Edit3->clear();
    }
    Edit1->setFocus();
    Edit1->end(false);
}

void PrintStyleDialog::showEvent(QShowEvent* e)
{
    if (!m_prepared)
        prepare();
    QDialog::showEvent(e);
    Edit1->setFocus();
    Edit1->end(false);
}

bool PrintStyleDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ComboBox1) Edit1->setFocus();
            else if (watched == Edit1) Edit2->setFocus();
            else if (watched == Edit2) Edit3->setFocus();
            else if (watched == Edit3) BitBtn2->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PrintStyleDialog::BitBtn2Click()
{
    if (!m_prepared)
        prepare();
    bool ok = false;
    RunReported(this, [&] {
        if (!ShareDM1)
            return;
        const StyleResult r = EditMode == 1
                                  ? ChangeStyle(*ShareDM1, CurrentRow, Edit1->text(), Edit2->text(), CheckBox1->isChecked())
                                  : SaveNewStyle(*ShareDM1, Edit1->text(), Edit2->text(), CheckBox1->isChecked(), SourceFile);
        if (!r.ok) {
            MsgInfo(this, r.message);
            if (r.focusName)
                Edit1->setFocus();
            return;
        }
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
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(499, 468);
    auto* row = new QHBoxLayout(this);
    DBGrid1 = new ReportList(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{QStringLiteral("样式名称"), 110}, {QStringLiteral("自定义抬头"), 70},
                    {QStringLiteral("打印文件"), 90}, {QStringLiteral("默认样式"), 60}});
    row->addWidget(DBGrid1, 1);
    auto* col = new QVBoxLayout;
    BitBtn1 = PlainButton(this, "BitBtn1", QStringLiteral("编辑样式"));
    BitBtn2 = PlainButton(this, "BitBtn2", QStringLiteral("新增样式"));
    BitBtn8 = PlainButton(this, "BitBtn8", QStringLiteral("修改抬头"));
    BitBtn11 = PlainButton(this, "BitBtn11", QStringLiteral("导入收据"));
    BitBtn4 = PlainButton(this, "BitBtn4", QStringLiteral("导出样式"));
    BitBtn9 = PlainButton(this, "BitBtn9", QStringLiteral("恢复默认样式"));
    BitBtn7 = PlainButton(this, "BitBtn7", QStringLiteral("删除样式"));
    BitBtn3 = PlainButton(this, "BitBtn3", QStringLiteral("退出(&C)"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn8, BitBtn11, BitBtn4, BitBtn9, BitBtn7})
        col->addWidget(b);
    col->addStretch();
    col->addWidget(BitBtn3);
    row->addLayout(col);
    connect(BitBtn1, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn2Click);
    connect(BitBtn8, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn8Click);
    connect(BitBtn11, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn11Click);
    connect(BitBtn4, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn4Click);
    connect(BitBtn9, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn9Click);
    connect(BitBtn7, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn7Click);
    connect(BitBtn3, &QPushButton::clicked, this, &PrintStyleWindow::BitBtn3Click);
    loadRows();
}

QStringList PrintStyleWindow::rowCells(const StyleRow& r)
{
    return {r.styleName, r.title, r.printFile, r.isDefault ? QStringLiteral("是") : QStringLiteral("否"),
            QString::number(r.recId)};
}

void PrintStyleWindow::loadRows()
{
    RunReported(this, [&] {
        m_rows = ShareDM1 ? ListPrintStyles(*ShareDM1) : QList<StyleRow>();
        ListRows rows;
        for (const StyleRow& r : m_rows)
            rows.append(rowCells(r));
        DBGrid1->fill(std::move(rows));
    });
}

const StyleRow* PrintStyleWindow::currentRow() const
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return nullptr;
    const int id = DBGrid1->hiddenInt(row, 0);
    for (const StyleRow& r : m_rows)
        if (r.recId == id)
            return &r;
    return nullptr;
}

void PrintStyleWindow::setCurrentRow(int index)
{
    DBGrid1->selectRow(index);
}

void PrintStyleWindow::runEdit(int mode, int kind, const QString& source, const QString& name)
{
    PrintStyleDialog dlg(this);
    dlg.EditMode = mode;
    dlg.TemplateKind = kind;
    dlg.SourceFile = source;
    if (const StyleRow* r = currentRow(); r && mode == 1)
        dlg.CurrentRow = *r;
    dlg.prepare();
    if (!name.isEmpty())
        dlg.Edit1->setText(name);
    const int result = execEditDialog ? execEditDialog(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return;
    // The saved row shows at once; the list is sorted again only when reopened.
    if (mode == 1) {
        for (StyleRow& r : m_rows)
            if (r.recId == dlg.SavedRow.recId)
                r = dlg.SavedRow;
        if (const int row = DBGrid1->currentIndex().row(); row >= 0)
            DBGrid1->rows()->setRowCells(row, rowCells(dlg.SavedRow));
    } else {
        m_rows.append(dlg.SavedRow);
        DBGrid1->appendRow(rowCells(dlg.SavedRow), true);
    }
}

void PrintStyleWindow::BitBtn1Click()
{
    const StyleRow* r = currentRow();
    if (!r)
        return;
    if (r->printFile.isEmpty()) {
        MsgInfo(this, QStringLiteral("请选择您要编辑的报表！"));
        return;
    }
    if (!QFileInfo(StyleFilePath(r->printFile)).isFile()) {
        MsgInfo(this, QStringLiteral("报表文件不存在或丢失！"));
        return;
    }
    PrintReceipt(true, 0, QString(), r->recId, 1, this);
}

void PrintStyleWindow::BitBtn2Click() { runEdit(0, -1, QString(), QString()); }

void PrintStyleWindow::BitBtn8Click()
{
    if (!currentRow())
        return;
    runEdit(1, -1, QString(), QString());
}

void PrintStyleWindow::BitBtn11Click()
{
    const QString file = Ui().openFileName(this, QStringLiteral("导入收据"), QString(), QStringLiteral("报表文件 (*.fr3 *.FR3)"));
    if (file.isEmpty())
        return;
    runEdit(0, 1, QFileInfo(file).absoluteFilePath(), QFileInfo(file).completeBaseName());
}

void PrintStyleWindow::BitBtn4Click()
{
    const StyleRow* r = currentRow();
    if (!r)
        return;
    const QString target = Ui().saveFileName(this, QStringLiteral("导出样式"), r->styleName + QStringLiteral(".fr3"),
                                             QStringLiteral("报表文件 (*.fr3 *.FR3)"));
    if (target.isEmpty())
        return;
    MsgInfo(this, ExportStyle(*r, target));
}

void PrintStyleWindow::BitBtn9Click()
{
    const StyleRow* r = currentRow();
    if (!r)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定恢复默认样式？")))
        return;
    MsgInfo(this, RestoreDefaultStyle(*r));
}

void PrintStyleWindow::BitBtn7Click()
{
    const StyleRow* r = currentRow();
    if (!r)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    const StyleRow row = *r;
    RunReported(this, [&] {
        DeleteStyle(*ShareDM1, row);
        m_rows.removeIf([&](const StyleRow& x) { return x.recId == row.recId; });
        if (const int row = DBGrid1->currentIndex().row(); row >= 0)
            DBGrid1->removeRow(row, false);
    });
}
