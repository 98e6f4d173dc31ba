// Records an earlier version stored with texts that the text rule refuses
// when they are typed (an invisible character, a line separator, a tab, a
// text longer than the boxes take) work as they are. Every field a receipt
// takes from a stored record, holding such a text, is picked in a receipt of
// either layout and saved, kept by a change of an old receipt, printed and
// found: the receipt refers to the stored record (no look-alike student,
// class, fee item, unit, remark or payment method is created) and holds the
// text byte for byte. The same characters typed are still refused, naming the
// character and its place.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/listrows.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptquery.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptprinting.h"
#include "report/reportservices.h"
#include "sms/smssettings.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QComboBox>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

namespace {

// A field of a stored record that a receipt takes, with where the receipt
// holds it.
struct Field {
    const char* name;
    QStringList plant;        // statements that store the text (?1) in the record, as an earlier version did
    const char* table;        // where a receipt holds it: ss_sale or ss_saledetail
    const char* column;
    bool oneItem;             // the one-item layout takes it too
    bool grid;                // the grid layout takes it
};

// The staff members of the fixture.
constexpr int kSupervisorId = 901, kAccountantId = 902, kPayeeId = 903;

QList<Field> fields()
{
    const QString student = QStringLiteral(" where companyid=1");
    return {
        {"student name", {QStringLiteral("update aa_company set name=?1") + student}, "ss_sale", "companyname", true, true},
        {"student sex", {QStringLiteral("update aa_company set sex=?1") + student}, "ss_sale", "sex", true, true},
        {"student class", {QStringLiteral("update aa_company set stuclass_name=?1") + student, QStringLiteral("update aa_stuclass set name=?1")},
         "ss_sale", "stuclassname", true, true},
        {"student contact", {QStringLiteral("update aa_company set linkman=?1") + student}, "ss_sale", "linkman", true, true},
        {"student phone", {QStringLiteral("update aa_company set phone=?1") + student}, "ss_sale", "phone", true, true},
        {"student address", {QStringLiteral("update aa_company set adr=?1") + student}, "ss_sale", "adr", true, true},
        {"payment method", {QStringLiteral("update aa_chargetype set name=?1")}, "ss_sale", "skfsname", true, true},
        {"remark", {QStringLiteral("update aa_remark set name=?1")}, "ss_sale", "remark", true, true},
        {"line remark", {QStringLiteral("update aa_remark set name=?1")}, "ss_saledetail", "remark", false, true},
        {"operator", {QStringLiteral("update aa_staff set name=?1 where staffid=1")}, "ss_sale", "opname", true, true},
        {"supervisor", {QStringLiteral("update aa_staff set name=?1 where staffid=%1").arg(kSupervisorId)}, "ss_sale", "zgname", true, true},
        {"accountant", {QStringLiteral("update aa_staff set name=?1 where staffid=%1").arg(kAccountantId)}, "ss_sale", "kjname", true, true},
        {"payee", {QStringLiteral("update aa_staff set name=?1 where staffid=%1").arg(kPayeeId)}, "ss_sale", "skrname", true, true},
        {"fee item code", {QStringLiteral("update aa_goods set tablecode=?1 where goodsid=1")}, "ss_saledetail", "tablecode", true, true},
        {"fee item name", {QStringLiteral("update aa_goods set name=?1 where goodsid=1")}, "ss_saledetail", "name", true, true},
        {"fee item model", {QStringLiteral("update aa_goods set goodsmodal=?1 where goodsid=1")}, "ss_saledetail", "goodsmodal", false, true},
        {"unit", {QStringLiteral("update aa_goods set unit_name=?1 where goodsid=1"), QStringLiteral("update aa_unit set name=?1")},
         "ss_saledetail", "unit_name", false, true},
    };
}

// The stored forms: each character inside a text, and a text longer than the
// boxes take (the sex longer than its column).
QList<std::pair<const char*, std::function<QString(const QString& clean)>>> forms()
{
    return {
        {"U+200B", [](const QString& c) { return c.left(1) + QChar(0x200B) + c.mid(1); }},
        {"U+FEFF", [](const QString& c) { return QChar(0xFEFF) + c; }},
        {"U+2028", [](const QString& c) { return c + QChar(0x2028); }},
        {"tab", [](const QString& c) { return c.left(1) + QLatin1Char('\t') + c.mid(1); }},
        {"too long", [](const QString& c) { return c.repeated(60).left(60); }},
    };
}

const QStringList kMasterTables{QStringLiteral("aa_company"), QStringLiteral("aa_goods"), QStringLiteral("aa_staff"),
                                QStringLiteral("aa_unit"),    QStringLiteral("aa_remark"), QStringLiteral("aa_stuclass"),
                                QStringLiteral("aa_chargetype"), QStringLiteral("aa_goodstype")};

}   // namespace

class TstStoredTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> tdb;
    std::unique_ptr<TestServices> ui;
    QString planted;

    Database& db() { return tdb->db(); }
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }

    // The rows of every master table.
    QString masterCounts()
    {
        QStringList out;
        for (const QString& t : kMasterTables)
            out << t + QLatin1Char('=') + value(QStringLiteral("select count(*) from ") + t).toString();
        return out.join(QLatin1Char(','));
    }

    // One stored record of each kind a receipt takes, clean; the operator is
    // staff member 1 (an administrator), and one supervisor, accountant and
    // payee each, so that a new receipt takes them by default.
    void storeRecords()
    {
        Database& d = db();
        d.exec(QStringLiteral("delete from aa_chargetype"));
        d.exec(QStringLiteral("delete from aa_unit"));
        d.exec(QStringLiteral("delete from aa_remark"));
        d.exec(QStringLiteral("delete from aa_stuclass"));
        d.exec(QStringLiteral("delete from aa_goods"));
        d.exec(QStringLiteral("delete from aa_company"));
        d.exec(QStringLiteral("delete from aa_staff where staffid<>1"));
        d.exec(QStringLiteral("update aa_staff set name='管理员甲' where staffid=1"));
        d.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values"
                              "(901,'Y901','王主管','WZG','主管',0),(902,'Y902','李会计','LKJ','会计',0),(903,'Y903','赵收款','ZSK','收款人',0)"));
        d.exec(QStringLiteral("insert into aa_chargetype(chargetypeid,name,namecode)values(1,'现金','XJ')"));
        d.exec(QStringLiteral("insert into aa_unit(unitid,name,namecode)values(1,'次','C')"));
        d.exec(QStringLiteral("insert into aa_remark(remarkid,name,namecode)values(1,'已收','YS')"));
        d.exec(QStringLiteral("insert into aa_stuclass(stuclassid,name,namecode)values(1,'二班','EB')"));
        d.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,remark,"
                              "useflag,chargetype,cycledays)values(1,'S1','张三','ZS','男','二班','张父','13800000000','一号路','',0,0,0)"));
        d.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,namecode,goodsmodal,unit_name,price,fixflag)"
                              "values(1,'G1','报名费','BMF','标准','次',100,0)"));
    }

    void logInAs(const QString& name)
    {
        Operator op = CurrentOperator();
        op.staffId = 1;
        op.name = name;
        SetCurrentOperator(op);
    }

    // Stores the text into the field's record as an earlier version did.
    void plant(const Field& f, const QString& text)
    {
        for (const QString& sql : f.plant)
            db().exec(sql, {text});
        planted = text;
        logInAs(value(QStringLiteral("select name from aa_staff where staffid=1")).toString());
    }

    // A receipt of the layout, every field picked from its list as the
    // entry's lookups and lists offer it, saved. The receipt's key, or 0
    // with the refusal in *message.
    int pickAndSave(EntryLayout layout, QString* message)
    {
        ReceiptEntry e(db(), layout, CurrentAccountSettings);
        e.editMode = EditMode::New;
        e.FillCombos();
        e.ResetOrLoadReceipt();
        const QList<QSqlRecord> students = e.LookupStudents(QString());
        if (students.size() != 1) {
            *message = QStringLiteral("students offered: %1").arg(students.size());
            return 0;
        }
        e.ApplyStudentPick(students.first());
        e.header.remark = e.lists.remarks.value(0);
        const QList<QSqlRecord> items = e.LookupFeeItem(QString());
        if (items.size() != 1) {
            *message = QStringLiteral("fee items offered: %1").arg(items.size());
            return 0;
        }
        if (layout == EntryLayout::Grid) {
            e.CurrentRow = 1;
            e.ApplyFeeItemPick(items.first());
            e.SetGridCell(e.grid.columnByCaption(QStringLiteral("备注")), 1, e.lists.remarks.value(0));
        } else {
            e.ApplyFeeItemPick(items.first());
            e.SetOneItemTotal(QStringLiteral("100"));
        }
        const SaveResult r = SaveReceipt(e, CurrentSmsSettings());
        *message = r.message;
        return r.ok ? e.ReceiptId : 0;
    }

    // What the receipt holds in the field's column (its first line's for a line column).
    QString held(const Field& f, int receiptId)
    {
        if (QLatin1String(f.table) == QLatin1String("ss_sale"))
            return value(QStringLiteral("select %1 from ss_sale where saleid=?").arg(QLatin1String(f.column)), {receiptId}).toString();
        return value(QStringLiteral("select %1 from ss_saledetail where saleid=? order by saledetailid limit 1").arg(QLatin1String(f.column)),
                     {receiptId})
            .toString();
    }

private slots:
    void init()
    {
        tdb = std::make_unique<TestDb>();
        QVERIFY2(tdb->ok(), qPrintable(tdb->error()));
        ui = std::make_unique<TestServices>();
        LoadAccountSettings(db());
        EntryGridRowCount = 5;
        AmountDecimals = 2;
        ReceiptNumberEditable = false;
        SetOperatorDefaultPrint(false);
        SetOperatorPrintPreview(false);
        // A notice after each save, holding the student's name.
        SmsEnabled = true;
        SmsSettings sms;
        sms.enabled = true;
        sms.accountName = QStringLiteral("u");
        sms.accountPassword = QStringLiteral("p");
        sms.defaultTemplate = 0;
        sms.templates[0] = QStringLiteral("<学员姓名>已缴费");
        sms.sendType = SmsSendType::AfterSave;
        SetSmsSettings(sms);
        CopyPrintTemplates(tdb->dir());
        rpt::SetPrintFolder(tdb->dir() + QStringLiteral("/jobs"));
        storeRecords();
    }
    void cleanup()
    {
        SmsEnabled = false;
        SetSmsSettings(SmsSettings());
        rpt::SetPrintFolder(QString());
        ui.reset();
        tdb.reset();
    }

    void storedFieldsWork_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        const QList<Field> all = fields();
        for (int i = 0; i < all.size(); ++i)
            for (const auto& [form, make] : forms()) {
                // The sex is the one field with a declared length (10): too
                // long for it is eleven characters.
                const bool sex = QLatin1String(all.at(i).column) == QLatin1String("sex");
                QString text = make(sex ? QStringLiteral("男") : QStringLiteral("甲乙"));
                if (sex && QLatin1String(form) == QLatin1String("too long"))
                    text = QString(11, QChar(u'男'));
                QTest::addRow("%s, %s", all.at(i).name, form) << i << text;
            }
    }
    // Picked in a new receipt of either layout and saved; an old receipt
    // holding it changed in either layout; printed; found by its search.
    void storedFieldsWork()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        const Field f = fields().at(field);
        plant(f, text);
        const QString masters = masterCounts();

        for (const EntryLayout layout : {EntryLayout::Grid, EntryLayout::OneItem}) {
            const bool takes = layout == EntryLayout::Grid ? f.grid : f.oneItem;
            QString message;
            const int receiptId = pickAndSave(layout, &message);
            QVERIFY2(receiptId > 0, qPrintable(message));
            if (takes)
                QCOMPARE(held(f, receiptId), text);
            QCOMPARE(masterCounts(), masters);
            // The receipt refers to the stored student: his payment date moved on.
            QCOMPARE(value(QStringLiteral("select newdate from aa_company where companyid=1")).toString(),
                     DateText(Clock::today()));
            db().exec(QStringLiteral("update aa_company set newdate=null"));
            // Its notice holds the student's name as stored (a phone that
            // holds no mobile number gives no notice).
            const QString studentOnReceipt =
                value(QStringLiteral("select companyname from ss_sale where saleid=?"), {receiptId}).toString();
            const bool mobile = QLatin1String(f.column) != QLatin1String("phone");
            QCOMPARE(value(QStringLiteral("select content from sm_sms where referbillid=?"), {receiptId}).toString(),
                     mobile ? studentOnReceipt + QStringLiteral("已缴费") : QString());

            // The old receipt changed: only its amount, in the layout it was made in.
            ReceiptEntry e(db(), layout, CurrentAccountSettings);
            e.editMode = EditMode::Change;
            e.ReceiptId = receiptId;
            e.FillCombos();
            QVERIFY(e.ResetOrLoadReceipt());
            if (layout == EntryLayout::Grid)
                e.SetGridCell(e.grid.columnByCaption(QStringLiteral("单价")), 1, QStringLiteral("120"));
            else
                e.SetOneItemTotal(QStringLiteral("120"));
            const SaveResult changed = SaveReceipt(e, CurrentSmsSettings());
            QVERIFY2(changed.ok, qPrintable(changed.message));
            QCOMPARE(value(QStringLiteral("select totalamt from ss_sale where saleid=?"), {receiptId}).toDouble(), 120.0);
            if (takes)
                QCOMPARE(held(f, receiptId), text);
            QCOMPARE(masterCounts(), masters);

            // Printed.
            const int styleId = value(QStringLiteral("select RecID from pr_printcfg order by defaultstyle asc,RecID asc limit 1")).toInt();
            const QString number = value(QStringLiteral("select billcode from ss_sale where saleid=?"), {receiptId}).toString();
            QVERIFY(PrintReceipt(ReceiptPrintAction::Print, receiptId, number, styleId, 1));
            QCOMPARE(value(QStringLiteral("select printqty from ss_sale where saleid=?"), {receiptId}).toInt(), 1);

            // Found by its search, with the stored text as the keyword.
            const QString keyword = value(QStringLiteral("select companyname from ss_sale where saleid=?"), {receiptId}).toString();
            SqlCondition condition;
            QCOMPARE(ReceiptQuery::KeywordCondition(db(), ReceiptQuery::FieldNames().indexOf(QStringLiteral("按学员姓名查询")), keyword,
                                                    ReceiptQuery::AllReceipts, Clock::today(), &condition),
                     ReceiptQuery::Keyword::Query);
            ListRows rows;
            QVERIFY(ReceiptQuery::LoadReceipts(db(), condition, &rows));
            QVERIFY(rows.size() >= 1);
        }
    }

    // The same on the entry page itself, in both layouts: every box shows
    // what the picks put into it and gives it back to the save unchanged.
    void entryPageKeepsStoredTexts_data() { storedFieldsWork_data(); }
    void entryPageKeepsStoredTexts()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        const Field f = fields().at(field);
        plant(f, text);
        // The fee item comes with the student's pick, as a fixed item does.
        db().exec(QStringLiteral("update aa_goods set fixflag=-1"));
        const QString masters = masterCounts();
        for (const EntryLayout layout : {EntryLayout::Grid, EntryLayout::OneItem}) {
            std::unique_ptr<ReceiptEntryFrame> frame;
            if (layout == EntryLayout::Grid)
                frame = std::make_unique<ReceiptGridFrame>();
            else
                frame = std::make_unique<OneItemReceiptFrame>();
            frame->resize(1000, 600);
            frame->setEditMode(EditMode::New);
            frame->FillCombos();
            frame->ResetOrLoadReceipt();
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
            frame->ApplyStudentPick(frame->model().LookupStudents(QString()).value(0));
            // The receipt's remark picked from its list.
            auto* remarks = frame->findChild<QComboBox*>(QStringLiteral("Edit9"));
            QVERIFY(remarks);
            remarks->setCurrentIndex(remarks->findText(value(QStringLiteral("select name from aa_remark")).toString(), Qt::MatchExactly));
            if (layout == EntryLayout::Grid)
                frame->model().SetGridCell(frame->model().grid.columnByCaption(QStringLiteral("备注")), 1, remarks->currentText());
            ui->messages.clear();
            frame->onSaveClicked();
            QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->lastText()));
            const int receiptId = frame->model().ReceiptId;
            QVERIFY(receiptId > 0);
            if (layout == EntryLayout::Grid ? f.grid : f.oneItem)
                QCOMPARE(held(f, receiptId), text);
            QCOMPARE(masterCounts(), masters);
        }
    }

    // The same characters typed into a receipt, where no stored record holds
    // them, are refused naming the field, the character and its place, and
    // nothing is written.
    void typedTextsAreRefused_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QList<std::pair<const char*, QString>> typed{
            {"U+200B", QStringLiteral("李\u200B四")}, {"U+FEFF", QStringLiteral("\uFEFF李四")},
            {"U+2028", QStringLiteral("李四\u2028")}, {"tab", QStringLiteral("李\t四")}};
        for (const char* caption : {"学员姓名", "学员班级", "联系人", "收款方式", "主管"})
            for (const auto& [what, text] : typed)
                QTest::addRow("%s, %s", caption, what)
                    << QString::fromUtf8(caption) << text
                    << ControlCharacterRefusal(QString::fromUtf8(caption), *FindRefusedCharacter(text));
        QTest::newRow("学员姓名, U+E0001 named whole")
            << QStringLiteral("学员姓名") << QStringLiteral("李\U000E0001四")
            << QStringLiteral("学员姓名第2个字符是看不见的格式字符（U+E0001），请删除后再保存！");
        QTest::newRow("学员姓名, a lone half of a character")
            << QStringLiteral("学员姓名") << QStringLiteral("李") + QChar(0xD800) + QStringLiteral("四")
            << QStringLiteral("学员姓名第2个字符是看不见的不成对的代理字符（U+D800），请删除后再保存！");
    }
    void typedTextsAreRefused()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QString masters = masterCounts();
        ReceiptEntry e(db(), EntryLayout::Grid, CurrentAccountSettings);
        e.editMode = EditMode::New;
        e.FillCombos();
        e.ResetOrLoadReceipt();
        e.ApplyStudentPick(e.LookupStudents(QString()).value(0));
        e.CurrentRow = 1;
        e.ApplyFeeItemPick(e.LookupFeeItem(QString()).value(0));
        if (caption == QStringLiteral("学员姓名"))
            e.header.studentName = text;
        else if (caption == QStringLiteral("学员班级"))
            e.header.className = text;
        else if (caption == QStringLiteral("联系人"))
            e.header.contact = text;
        else if (caption == QStringLiteral("收款方式"))
            e.header.paymentMethod = text;
        else
            e.header.supervisor = text;
        const SaveResult r = SaveReceipt(e, CurrentSmsSettings());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(value(QStringLiteral("select count(*) from ss_sale")).toInt(), 0);
        QCOMPARE(masterCounts(), masters);
    }
};

QTEST_MAIN(TstStoredTexts)
#include "tst_storedtexts.moc"
