// What an office's database already holds is never refused by the screens
// that edit it. Every text field of every record dialog and settings dialog
// (and the student list's batch commands) holds a text an older version
// wrote, planted with SQL: an invisible character (U+200B, U+FEFF), a line
// separator, a tab, a line break (free texts), or more characters than its
// column or box takes. The clerk opens the record as the list window opens
// it, changes another field and saves: no refusal, the planted text stays
// byte for byte, the other field holds its new value, and no master table
// gains or loses a row. The same text typed or pasted by the clerk is
// refused naming the field, the character and its place, with the focus in
// the field and nothing written; an over-length one is cut to the box's
// limit as it is typed.
#include "app/registration.h"
#include "core/clock.h"
#include "tests/app/descriptions.h"
#include "core/database.h"
#include "core/storedtext.h"
#include "core/textutil.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/columnlimits.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/ui/studentlistwindow.h"
#include "receipts/ui/printstylewindow.h"
#include "tests/support/builders.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// ---------------------------------------------------------------- the texts

// A text as an older version stored it.
struct Form {
    const char* name;
    QString character;   // the character it holds; empty: longer than the field takes
    bool freeTextOnly = false;
};

QList<Form> formsOf(TextShape shape)
{
    QList<Form> forms{{"U+200B", QStringLiteral("\u200B")},
                      {"U+FEFF", QStringLiteral("\uFEFF")},
                      {"U+2028", QStringLiteral("\u2028")},
                      {"tab", QStringLiteral("\t")},
                      {"CR LF", QStringLiteral("\r\n"), true},
                      {"over-length", QString()}};
    if (shape != TextShape::FreeText)
        forms.removeIf([](const Form& f) { return f.freeTextOnly; });
    return forms;
}

// Letters, so that the clerk can type them key by key.
QString letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'A' + i % 26);
    return s;
}

// ---------------------------------------------------------------- the screens

// Where a field is on its screen: a box (by its design name), or a cell of a
// grid (the grid's design name, the row whose first cell reads rowLabel, the column).
struct Box {
    Box(const QString& boxName) : name(boxName) {}
    Box(const QString& gridName, const QString& label, int cellColumn) : name(gridName), rowLabel(label), column(cellColumn) {}
    QString name;
    QString rowLabel;
    int column = -1;
    bool isCell() const { return column >= 0; }
};

struct Field {
    QString caption;   // as the screen labels it, and a refusal names it
    QString table;
    QString column;
    QString key;       // the condition that selects the record
    Box box;
    int limit = {};    // what the box lets the clerk type (0: no limit)
    // A date field: the program's own computed date is planted; a typed one
    // past the last date a cycle carries on from is refused.
    bool date = {};
    // A typed text the screen corrects as it is entered, when set: stored
    // corrected, never refused.
    QString corrected = {};
    // The line break a plain-text box writes for a line separator typed into it.
    QString lineBreak = {};
    // What the screen's refusal says before the field's own words (the grid
    // of 表格列配置 names the column's row first).
    QString refusalHead = {};

    TextShape shape() const { return date ? TextShape::SingleValue : (DescribedField(table, column).shape == FieldShape::FreeText ? TextShape::FreeText : TextShape::SingleValue); }
};

// The unrelated change the clerk makes on the screen: writes column (of the
// field's table) or nothing planted; the database then holds expected
// (empty: the planted text) where readSql reads.
struct Change {
    QString column;
    std::function<void(QDialog*, const QString& planted)> make;
    QString readSql;
    QString expected;
};

struct Screen {
    QString name;
    QString dialogId;         // the dialog's design name
    QString saveButton;       // the design name of its save button
    QStringList successMessages;   // what a successful save shows
    bool typed = true;        // the clerk types into its fields (the batch commands pick a value)
    std::function<void(Database&)> setUp;
    QList<Field> fields;
    QList<Change> changes;    // the first that does not write the planted column is made
    // Opens the dialog on the record as the list window or the menu does;
    // arm runs just before the command that opens it.
    std::function<void(const std::function<void()>& arm)> open;
};

QWidget* boxOf(QWidget* dialog, const Box& box) { return dialog->findChild<QWidget*>(box.name); }

// Shows the tab pages the widget lies on, as the clerk would turn to them.
void bringIntoView(QWidget* w)
{
    for (; w && w->parentWidget(); w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
            stack->setCurrentWidget(w);
}

QLineEdit* lineOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

// Replaces a box's text as the clerk does: pasted (an edit the box can
// undo), or typed key by key.
void typeInto(QWidget* box, const QString& text, bool keyByKey)
{
    bringIntoView(box);
    box->setFocus(Qt::TabFocusReason);
    if (auto* date = qobject_cast<BlankDateEdit*>(box)) {
        date->setPickedDate(ParseDateText(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->selectAll();
        if (keyByKey)
            QTest::keyClicks(plain, text);
        else
            plain->insertPlainText(text);
    } else if (QLineEdit* line = lineOf(box)) {
        line->selectAll();
        if (keyByKey)
            QTest::keyClicks(line, text);
        else
            line->insert(text);
    } else {
        QFAIL(qPrintable(QStringLiteral("no box to type into: ") + box->objectName()));
    }
}

int rowOf(QTableWidget* grid, const QString& label)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->text() == label)
            return r;
    return -1;
}

// Types into a grid's cell through its editor and enters it.
void typeIntoCell(QWidget* dialog, const Box& box, const QString& text, bool keyByKey)
{
    auto* grid = dialog->findChild<QTableWidget*>(box.name);
    QVERIFY2(grid, qPrintable(box.name));
    bringIntoView(grid);
    const int row = rowOf(grid, box.rowLabel);
    QVERIFY2(row >= 0, qPrintable(box.rowLabel));
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentCell(row, box.column);   // opens its editor where entering a cell does
    const QModelIndex at = grid->model()->index(row, box.column);
    if (!grid->indexWidget(at))
        grid->editItem(grid->item(row, box.column));
    QWidget* editor = grid->indexWidget(at);
    QVERIFY2(editor, "no editor");
    QLineEdit* line = lineOf(editor);
    QVERIFY2(line, "no line editor");
    line->selectAll();
    if (keyByKey)
        QTest::keyClicks(line, text);
    else
        line->insert(text);
    // The delegate hands the text over by a queued call once the editor took the key.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void typeIntoField(QWidget* dialog, const Box& box, const QString& text, bool keyByKey = false)
{
    if (box.isCell()) {
        typeIntoCell(dialog, box, text, keyByKey);
        return;
    }
    QWidget* w = boxOf(dialog, box);
    QVERIFY2(w, qPrintable(box.name));
    typeInto(w, text, keyByKey);
}

// Is the focus in the field (its box, or its cell in the grid)?
bool focusedOn(QWidget* dialog, const Box& box)
{
    QWidget* target = box.isCell() ? dialog->findChild<QWidget*>(box.name) : boxOf(dialog, box);
    if (!target)
        return false;
    if (box.isCell()) {
        auto* grid = static_cast<QTableWidget*>(target);
        if (grid->currentRow() != rowOf(grid, box.rowLabel) || grid->currentColumn() != box.column)
            return false;
    }
    for (QWidget* f = dialog->focusWidget(); f; f = f->parentWidget())
        if (f == target)
            return true;
    return false;
}

Change typedChange(const QString& column, const Box& box, const QString& value, const QString& readSql)
{
    return {column, [box, value](QDialog* d, const QString&) { typeIntoField(d, box, value); }, readSql, value};
}

// Selects the list's row whose hidden key k is key.
void selectByKey(ReportList* list, int k, int key)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->hiddenInt(r, k) == key)
            list->selectRow(r);
}

// ---- each screen

// The fields of one record: the row of table that key selects.
struct FieldsOf {
    QString table;
    QString key;
    Field operator()(const char* caption, const char* column, const Box& box, int limit) const
    {
        return Field{QString::fromUtf8(caption), table, QLatin1String(column), key, box, limit};
    }
    // What a column of the record holds.
    QString read(const char* column) const { return QStringLiteral("select %1 from %2 where %3").arg(QLatin1String(column), table, key); }
};

// A record dialog of a list window (保存退出 saves).
Screen recordDialog(const char* name, const char* dialogId)
{
    Screen s;
    s.name = QString::fromUtf8(name);
    s.dialogId = QLatin1String(dialogId);
    s.saveButton = QStringLiteral("BitBtn2");
    return s;
}

// The list window shown as its menu command shows it, its record picked by
// select and the dialog opened by command (修改 by default).
template <class Window>
std::function<void(const std::function<void()>&)> fromList(std::function<void(Window&)> select,
                                                            std::function<void(Window&)> command = [](Window& w) { w.editButton->click(); })
{
    return [select, command](const std::function<void()>& arm) {
        Window w;
        w.show();
        select(w);
        arm();
        command(w);
    };
}

// A dialog of the menu, opened as the main window's command opens it.
std::function<void(const std::function<void()>&)> menuCommand(const char* windowId)
{
    return [windowId](const std::function<void()>& arm) {
        arm();
        QVERIFY(OpenWindow(QLatin1String(windowId), nullptr));
    };
}

const FieldsOf kStudent{QStringLiteral("aa_company"), QStringLiteral("companyid=1")};

Screen studentDialog()
{
    const FieldsOf& field = kStudent;
    Screen s = recordDialog("学员资料", WindowId::Student);
    s.setUp = [](Database& db) {
        Student(1).code(QStringLiteral("XS-1")).name(QStringLiteral("王明")).nameCode(QStringLiteral("WM")).sex(QStringLiteral("男"))
            .className(QStringLiteral("一班")).contact(QStringLiteral("王父"), QStringLiteral("13800000000"))
            .with("adr", QStringLiteral("北京路1号")).with("remark", QStringLiteral("走读")).with("chargetype", 1)
            .with("cycledays", 5).nextDate(QDate(2019, 5, 5)).add(db);
    };
    s.fields = {field("学号", "tablecode", QStringLiteral("Edit6"), 50),  field("姓名", "name", QStringLiteral("Edit1"), 100),
                field("助记码", "namecode", QStringLiteral("Edit2"), 100), field("性别", "sex", QStringLiteral("ComboBox2"), 10),
                field("班级", "stuclass_name", QStringLiteral("ComboBox1"), 50), field("联系人", "linkman", QStringLiteral("Edit3"), 50),
                field("联系电话", "phone", QStringLiteral("Edit4"), 100),  field("地址", "adr", QStringLiteral("Edit5"), 100),
                field("备注", "remark", QStringLiteral("Edit9"), 50),     field("下次交费", "nextdate", QStringLiteral("D_Date3"), 0)};
    s.fields.last().date = true;
    s.changes = {typedChange(QStringLiteral("phone"), QStringLiteral("Edit4"), QStringLiteral("13900000000"), field.read("phone")),
                 typedChange(QStringLiteral("remark"), QStringLiteral("Edit9"), QStringLiteral("住校"), field.read("remark"))};
    s.open = fromList<StudentListWindow>([](StudentListWindow& w) { w.list->selectRow(0); });
    return s;
}

// A value picked in the dialog of 更新性别 or 更新班级.
Change batchPick(const char* column, const QString& value)
{
    return {QLatin1String(column),
            [value](QDialog* d, const QString& planted) {
                auto* box = d->findChild<QComboBox*>(QStringLiteral("BoxGoodsFlag"));
                box->setCurrentIndex(box->findText(value.isEmpty() ? planted : value, Qt::MatchExactly | Qt::MatchCaseSensitive));
            },
            kStudent.read(column), value};
}

// 学员目录's 更新性别 over a student whose texts an older version wrote.
Screen studentSexUpdate()
{
    Screen s = studentDialog();
    s.name = QStringLiteral("学员目录 更新性别");
    s.dialogId = QLatin1String(WindowId::StudentBatchValue);
    s.successMessages = {QStringLiteral("修改成功！")};
    s.typed = false;
    s.fields.removeIf([](const Field& f) { return f.column == QLatin1String("sex") || f.date; });
    s.changes = {batchPick("sex", QStringLiteral("女"))};
    s.open = fromList<StudentListWindow>([](StudentListWindow& w) { w.list->setChecked(0, true); },
                                         [](StudentListWindow& w) { w.updateSexAction->trigger(); });
    return s;
}

// 学员目录's 更新班级 to a class an older version stored, which the class box offers.
Screen studentClassUpdate()
{
    Screen s = studentSexUpdate();
    s.name = QStringLiteral("学员目录 更新班级");
    s.setUp = [base = s.setUp](Database& db) {
        base(db);
        db.exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(7,'二班','EB')"));
    };
    s.fields = {FieldsOf{QStringLiteral("aa_stuclass"), QStringLiteral("stuclassid=7")}("班级", "name", QStringLiteral("BoxGoodsFlag"), 0)};
    s.changes = {batchPick("stuclass_name", QString())};   // the planted class
    s.open = fromList<StudentListWindow>([](StudentListWindow& w) { w.list->setChecked(0, true); },
                                         [](StudentListWindow& w) { w.updateClassAction->trigger(); });
    return s;
}

Screen feeItemDialog()
{
    const FieldsOf field{QStringLiteral("aa_goods"), QStringLiteral("goodsid=1")};
    Screen s = recordDialog("项目资料", WindowId::FeeItem);
    s.setUp = [](Database& db) {
        FeeItem(1).code(QStringLiteral("XM-1")).name(QStringLiteral("学费")).nameCode(QStringLiteral("XF")).unit(QStringLiteral("期"))
            .price(300).barcode(QStringLiteral("6901")).with("goodsmodal", QStringLiteral("标准")).add(db);
    };
    s.fields = {field("编号", "tablecode", QStringLiteral("Edit1"), 50),  field("名称", "name", QStringLiteral("Edit5"), 100),
                field("助记码", "namecode", QStringLiteral("Edit2"), 100), field("规格", "goodsmodal", QStringLiteral("Edit4"), 100),
                field("单位", "unit_name", QStringLiteral("ComboBox1"), 50), field("条码", "barcode", QStringLiteral("Edit6"), 50)};
    s.changes = {typedChange(QString(), QStringLiteral("Edit3"), QStringLiteral("350"), field.read("price"))};   // 单价
    s.open = fromList<FeeItemListWindow>([](FeeItemListWindow& w) { w.list->selectRow(0); });
    return s;
}

Screen staffDialog()
{
    const FieldsOf field{QStringLiteral("aa_staff"), QStringLiteral("staffid=20")};
    Screen s = recordDialog("员工资料", WindowId::Staff);
    s.setUp = [](Database& db) {
        db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(20,'YG-20','王五','WW','收款人',0)"));
    };
    s.fields = {field("编号", "tablecode", QStringLiteral("Edit1"), 50), field("姓名", "name", QStringLiteral("Edit5"), 100),
                field("助记码", "namecode", QStringLiteral("Edit2"), 100), field("类型", "type", QStringLiteral("ComboBox1"), 50)};
    // 登陆标志 only.
    s.changes = {{QString(),
                  [](QDialog* d, const QString&) { d->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true); },
                  field.read("loginflag"), QStringLiteral("-1")}};
    s.open = fromList<StaffListWindow>([](StaffListWindow& w) { selectByKey(w.list, 0, 20); });
    return s;
}

template <class ListWindow>
Screen simpleDialog(const char* name, const char* dialogId, const char* table, const char* keyColumn, const char* nameCaption,
                    const char* clean)
{
    const FieldsOf field{QLatin1String(table), QLatin1String(keyColumn) + QStringLiteral("=50")};
    Screen s = recordDialog(name, dialogId);
    s.setUp = [table, keyColumn, clean](Database& db) {
        db.exec(QStringLiteral("insert into %1(%2,name,namecode)values(50,?,'ZZ')").arg(QLatin1String(table), QLatin1String(keyColumn)),
                {QString::fromUtf8(clean)});
    };
    s.fields = {field(nameCaption, "name", QStringLiteral("Edit1"), 50), field("助记码", "namecode", QStringLiteral("Edit2"), 50)};
    s.changes = {typedChange(QStringLiteral("namecode"), QStringLiteral("Edit2"), QStringLiteral("XMC"), field.read("namecode")),
                 typedChange(QStringLiteral("name"), QStringLiteral("Edit1"), QStringLiteral("新名称"), field.read("name"))};
    s.open = fromList<ListWindow>([](ListWindow& w) { selectByKey(w.list, 0, 50); });
    return s;
}

Screen categoryDialog()
{
    const FieldsOf field{QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid=5")};
    Screen s = recordDialog("项目类别", WindowId::Category);
    s.setUp = [](Database& db) {
        db.exec(QStringLiteral("insert into aa_goodstype(goodstypeid,parentid,name,namecode,tablecode,levelcode)"
                               "values(5,-1,'教材','JC','C01','01')"));
    };
    s.fields = {field("名称", "name", QStringLiteral("Edit1"), 50), field("编号", "tablecode", QStringLiteral("Edit2"), 50)};
    s.changes = {typedChange(QStringLiteral("tablecode"), QStringLiteral("Edit2"), QStringLiteral("C02"), field.read("tablecode")),
                 typedChange(QStringLiteral("name"), QStringLiteral("Edit1"), QStringLiteral("教辅"), field.read("name"))};
    s.open = fromList<CategoryTreeWindow>([](CategoryTreeWindow& w) {
        for (int i = 0; i < w.tree->topLevelItemCount(); ++i)
            if (NodeData(w.tree->topLevelItem(i)).id == 5)
                w.tree->setCurrentItem(w.tree->topLevelItem(i));
    });
    return s;
}

Screen companyDialog()
{
    const FieldsOf field{QStringLiteral("xt_userinfo"), QStringLiteral("userinfoid=(select max(userinfoid) from xt_userinfo)")};
    Screen s = recordDialog("公司信息", WindowId::CompanyInfo);
    s.successMessages = {QStringLiteral("保存成功！")};
    s.setUp = [](Database& db) {
        db.exec(QStringLiteral("update xt_userinfo set username='阳光学校',linkman='张老师',phone='010-1234567',fax='010-7654321',"
                               "zip='100000',adr='北京路1号',remark='一所学校'"));
    };
    s.fields = {field("公司名称", "username", QStringLiteral("Edit1"), 200), field("联系人", "linkman", QStringLiteral("Edit2"), 50),
                field("联系电话", "phone", QStringLiteral("Edit3"), 100),  field("传真", "fax", QStringLiteral("Edit4"), 50),
                field("邮编", "zip", QStringLiteral("Edit5"), 10),        field("地址", "adr", QStringLiteral("Edit6"), 100),
                field("公司简介", "remark", QStringLiteral("Memo1"), 500)};
    s.fields.last().lineBreak = QStringLiteral("\n");
    s.changes = {typedChange(QStringLiteral("phone"), QStringLiteral("Edit3"), QStringLiteral("010-8888888"), field.read("phone")),
                 typedChange(QStringLiteral("fax"), QStringLiteral("Edit4"), QStringLiteral("010-9999999"), field.read("fax"))};
    s.open = menuCommand(WindowId::CompanyInfo);
    return s;
}

Screen gridColumnsDialog()
{
    const FieldsOf field{QStringLiteral("g_config"), QStringLiteral("gridname='单据录入明细' and defaultcaption='名称'")};
    const QString grid = QStringLiteral("StringGrid1"), row = QStringLiteral("名称");
    Screen s = recordDialog("表格列配置", WindowId::GridColumns);
    s.saveButton = QStringLiteral("BitBtn1");
    s.setUp = [](Database&) {};
    s.fields = {field("自定义列名", "colcaption", Box(grid, row, 1), 0)};
    s.fields[0].refusalHead = QStringLiteral("保存失败！列名(名称)的");
    // A width of the same column.
    s.changes = {typedChange(QStringLiteral("colwidth"), Box(grid, row, 2), QStringLiteral("120"), field.read("colwidth"))};
    s.open = menuCommand(WindowId::GridColumns);
    return s;
}

Screen printStyleDialog()
{
    const FieldsOf field{QStringLiteral("pr_printcfg"), QStringLiteral("RecID=1")};
    Screen s = recordDialog("打印配置", WindowId::PrintStyle);
    s.setUp = [](Database&) {};
    s.fields = {field("样式名称", "stylename", QStringLiteral("Edit1"), 50), field("自定义抬头", "MydefineName", QStringLiteral("Edit2"), 50)};
    s.changes = {typedChange(QStringLiteral("MydefineName"), QStringLiteral("Edit2"), QStringLiteral("学费收据"), field.read("MydefineName")),
                 typedChange(QStringLiteral("stylename"), QStringLiteral("Edit1"), QStringLiteral("新样式"), field.read("stylename"))};
    s.open = fromList<PrintStyleWindow>([](PrintStyleWindow& w) { w.setCurrentRow(0); },
                                        [](PrintStyleWindow& w) { w.changeTitleButton->click(); });
    return s;
}

Screen systemSettingsDialog()
{
    const FieldsOf setting{QStringLiteral("xt_accountset"), QStringLiteral("cfgkey='softname'")};
    const FieldsOf field{QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid=1")};
    const QString rules = QStringLiteral("DBGrid2"), rule = QStringLiteral("收费项目");
    auto ruleField = [&](const char* caption, const char* column, int gridColumn) {
        return field(caption, column, Box(rules, rule, gridColumn), DescribedField(field.table, QLatin1String(column)).length);
    };
    Screen s = recordDialog("系统设置", WindowId::Settings);
    s.saveButton = QStringLiteral("BitBtn4");
    s.setUp = [](Database& db) { db.exec(QStringLiteral("update xt_accountset set cfgvalues='阳光学校收费' where cfgkey='softname'")); };
    s.fields = {setting("值", "cfgvalues", Box(QStringLiteral("DBGrid1"), QStringLiteral("软件标题"), 1), 0),
                ruleField("单据代号", "billmark", 1), ruleField("编号方式", "codetype", 2), ruleField("分隔符", "separator", 3),
                ruleField("起始编号", "startno", 4)};
    // A typed 编号方式 or 起始编号 outside the pick list is corrected as it is entered.
    s.fields[2].corrected = QStringLiteral("自定义");
    s.fields[4].corrected = QStringLiteral("0001");
    // The example (例子) is built from the rule's texts whenever one of them is
    // entered, stored ones included: the program's composition, which the
    // save writes as it is.
    // The clerk changes another text of the same rule.
    s.changes = {typedChange(QStringLiteral("startno"), Box(rules, rule, 4), QStringLiteral("000001"), field.read("startno")),
                 typedChange(QStringLiteral("billmark"), Box(rules, rule, 1), QStringLiteral("XF"), field.read("billmark"))};
    s.open = menuCommand(WindowId::Settings);
    return s;
}

Screen smsSettingsDialog()
{
    const FieldsOf field{QStringLiteral("sm_smsconfig"), QStringLiteral("smsconfigid=(select min(smsconfigid) from sm_smsconfig)")};
    Screen s = recordDialog("短信参数设置", WindowId::SmsSettings);
    s.saveButton = QStringLiteral("BitBtn4");
    s.setUp = [](Database& db) {
        db.exec(QStringLiteral("update sm_smsconfig set webname='school',webpwd='pw',companyname='阳光',signature='【阳光】',"
                               "templet1='<学员姓名>已缴费',templet2='<学员姓名>已缴<总金额>',templet3='收到<总金额>',"
                               "templet4='<收费明细>',templet5='<姓名>请交费',templet6='<姓名>请于<下次交费>前交费'"));
    };
    s.fields = {field("账号", "webname", QStringLiteral("Edit3"), 50), field("密码", "webpwd", QStringLiteral("MaskEdit2"), 50)};
    for (const char* column : {"templet1", "templet2", "templet3", "templet4", "templet5", "templet6"}) {
        s.fields.append(field("短信格式", column, QStringLiteral("Memo") + QLatin1String(column).right(1), 0));
        s.fields.last().lineBreak = QStringLiteral("\r\n");
    }
    s.fields.append(field("公司简称", "companyname", QStringLiteral("Edit1"), 50));
    s.fields.append(field("短信签名", "signature", QStringLiteral("Edit2"), 50));
    s.changes = {typedChange(QStringLiteral("companyname"), QStringLiteral("Edit1"), QStringLiteral("阳光学校"), field.read("companyname")),
                 typedChange(QStringLiteral("signature"), QStringLiteral("Edit2"), QStringLiteral("【阳光学校】"), field.read("signature"))};
    s.open = menuCommand(WindowId::SmsSettings);
    return s;
}

QList<Screen> screens()
{
    return {studentDialog(),
            studentSexUpdate(),
            studentClassUpdate(),
            feeItemDialog(),
            staffDialog(),
            simpleDialog<UnitListWindow>("单位资料", WindowId::Unit, "aa_unit", "unitid", "单位", "学期"),
            simpleDialog<ReceiptRemarkListWindow>("备注资料", WindowId::ReceiptRemark, "aa_remark", "remarkid", "备注", "已交清"),
            simpleDialog<StudentClassListWindow>("班级资料", WindowId::StudentClass, "aa_stuclass", "stuclassid", "班级", "三班"),
            simpleDialog<PaymentMethodListWindow>("收款方式", WindowId::PaymentMethod, "aa_chargetype", "chargetypeid", "方式", "支票"),
            categoryDialog(),
            companyDialog(),
            gridColumnsDialog(),
            printStyleDialog(),
            systemSettingsDialog(),
            smsSettingsDialog()};
}

// The text planted or typed for a field in a form.
QString textFor(const Field& f, const Form& form)
{
    if (f.date)
        return QStringLiteral("9997-01-05");   // computed from a monthly cycle after a receipt of 9996-12-31
    const int declared = DescribedField(f.table, f.column).length;
    if (form.character.isEmpty()) {
        const int most = qMax(declared, f.limit);
        return letters(most > 0 ? most + 10 : 60);
    }
    if (declared > 0 && declared < 3)
        return form.character;   // a one-character column (the separator)
    return QStringLiteral("一") + form.character + QStringLiteral("二");
}

QStringList masterCounts(Database& db)
{
    QStringList counts;
    for (const char* table : {"aa_company", "aa_goods", "aa_staff", "aa_unit", "aa_remark", "aa_stuclass", "aa_chargetype", "aa_goodstype"})
        counts << QLatin1String(table) + QLatin1Char('=') + db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toString();
    return counts;
}

QString storedHex(Database& db, const Field& f)
{
    return db.scalar(QStringLiteral("select hex(%1) from %2 where %3").arg(f.column, f.table, f.key)).toString();
}
QString hexOf(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); }

// The texts of the message boxes shown.
QString shown(const TestServices& ui)
{
    QStringList texts;
    for (const RecordedMessage& m : ui.messages)
        texts << m.text;
    return texts.join(QLatin1Char('|'));
}

// What happened while the dialog was open.
struct Outcome {
    bool reached = false;      // the dialog opened on the record
    bool saved = false;        // the save closed it
    bool focusOnField = false;
    int typingLimit = -1;      // the limit of the field's box
};

// Opens the screen and, while its dialog is shown, runs act and the save.
void runScreen(const Screen& s, const Field& f, const std::function<void(QDialog*)>& act, Outcome* out)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* d = qobject_cast<QDialog*>(modal);
        if (!d || d->objectName() != s.dialogId) {
            if (modal)
                modal->close();
            return;
        }
        out->reached = true;
        if (!f.box.isCell())
            if (QWidget* box = boxOf(d, f.box))
                out->typingLimit = TypingLimit(box);
        act(d);
        d->findChild<QPushButton*>(s.saveButton)->click();
        out->saved = !d->isVisible();
        out->focusOnField = focusedOn(d, f.box);
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
    s.open([&timer] { timer.start(0); });
}

}   // namespace

class TstStoredDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }

    void storedTextStays_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overLength");
        QTest::addColumn<bool>("typed");
        const QList<Screen> all = screens();
        for (int si = 0; si < all.size(); ++si) {
            const Screen& s = all.at(si);
            for (int fi = 0; fi < s.fields.size(); ++fi) {
                const Field& f = s.fields.at(fi);
                const QList<Form> forms = f.date ? QList<Form>{{"computed date", QStringLiteral("date")}} : formsOf(f.shape());
                for (const Form& form : forms) {
                    const QString text = textFor(f, form);
                    const bool overLength = form.character.isEmpty();
                    QTest::addRow("%s %s (%s), %s, an unrelated change saved", qPrintable(s.name), qPrintable(f.caption),
                                  qPrintable(f.column), form.name)
                        << si << fi << text << overLength << false;
                    // The clerk types or pastes it (a line break is what Enter makes).
                    if (s.typed && !form.freeTextOnly)
                        QTest::addRow("%s %s (%s), %s, typed", qPrintable(s.name), qPrintable(f.caption), qPrintable(f.column), form.name)
                            << si << fi << text << overLength << true;
                }
            }
        }
    }
    void storedTextStays()
    {
        QFETCH(int, screen);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, overLength);
        QFETCH(bool, typed);
        const Screen s = screens().at(screen);
        const Field f = s.fields.at(field);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        CopyPrintTemplates(t.dir());
        Database& db = t.db();
        s.setUp(db);
        if (!typed)   // as an older version wrote it
            db.exec(QStringLiteral("update %1 set %2=? where %3").arg(f.table, f.column, f.key), {text});
        const QString before = storedHex(db, f);
        const QStringList counts = masterCounts(db);

        Outcome out;
        if (typed) {
            runScreen(s, f, [&](QDialog* d) {
                // Long texts are typed key by key, the others pasted.
                typeIntoField(d, f.box, text, overLength);
            }, &out);
        } else {
            const Change* change = nullptr;
            for (const Change& c : s.changes)
                if (!change && c.column.compare(f.column, Qt::CaseInsensitive) != 0)
                    change = &c;
            QVERIFY(change);
            runScreen(s, f, [&](QDialog* d) { change->make(d, text); }, &out);
            QVERIFY2(out.reached, "the dialog did not open on the record");
            QCOMPARE(shown(ui), s.successMessages.join(QLatin1Char('|')));
            QVERIFY(out.saved);
            QCOMPARE(db.scalar(QStringLiteral("select %1 from %2 where %3").arg(f.column, f.table, f.key)).toString(), text);
            QCOMPARE(storedHex(db, f), hexOf(text));
            QCOMPARE(db.scalar(change->readSql).toString(), change->expected.isEmpty() ? text : change->expected);
            QCOMPARE(masterCounts(db), counts);
            return;
        }

        QVERIFY2(out.reached, "the dialog did not open on the record");
        if (!f.box.isCell() && !f.date)
            QCOMPARE(out.typingLimit, f.limit);
        QCOMPARE(masterCounts(db), counts);
        const QString stored = db.scalar(QStringLiteral("select %1 from %2 where %3").arg(f.column, f.table, f.key)).toString();
        std::optional<RefusedCharacter> refused = FindRefusedCharacter(text, f.shape());
        QString expectedText = text;
        if (!f.lineBreak.isEmpty() && text.contains(QChar(0x2028))) {
            // A plain-text box shows a line separator as the line break it writes.
            expectedText.replace(QChar(0x2028), f.lineBreak);
            refused.reset();
        }
        if (!f.corrected.isEmpty()) {
            QCOMPARE(shown(ui), s.successMessages.join(QLatin1Char('|')));
            QCOMPARE(stored, f.corrected);
        } else if (f.date) {
            QCOMPARE(shown(ui), DateTooLateMessage(f.caption));
            QVERIFY(out.focusOnField);
            QCOMPARE(storedHex(db, f), before);
        } else if (overLength) {
            // Cut as it was typed, to what the box takes.
            QCOMPARE(shown(ui), s.successMessages.join(QLatin1Char('|')));
            QVERIFY(out.saved);
            const int limit = f.limit > 0 ? f.limit : int(text.size());
            QCOMPARE(stored, text.left(limit));
        } else if (refused) {
            // "姓名第2个字符是看不见的零宽空格（U+200B），请删除后再保存！"
            QCOMPARE(shown(ui), f.refusalHead + ControlCharacterRefusal(f.caption, *refused));
            QVERIFY(!out.saved);
            QVERIFY(out.focusOnField);
            QCOMPARE(storedHex(db, f), before);
        } else {
            QCOMPARE(shown(ui), s.successMessages.join(QLatin1Char('|')));
            QVERIFY(out.saved);
            QCOMPARE(stored, expectedText);
        }
    }
};

QTEST_MAIN(TstStoredDialogs)
#include "tst_storeddialogs.moc"
