#pragma once
// Shared set-up of the receipt search tests: a fresh upgraded database (clock
// at 2019-04-30 10:00) with a handful of receipts and lines written directly.
#include "core/database.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QTest>

struct QueryFixture {
    TestDb tdb;

    Database& db() { return tdb.db(); }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return db().scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where).toInt();
    }

    struct Receipt {
        int id;
        QString code;
        QString date;
        QString student;
        double total = 0;
        int printQty = 0;
        QString className = QString();
        QString supervisor = QString();
        int receiptType = 0;
    };
    void addReceipt(const Receipt& r)
    {
        db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,opname,companyname,stuclassname,zgname,kjname,skrname,"
                                 "skfsname,totalamt,cnamt,printqty,smsqty,billtype,remark)"
                                 "values(?,?,?,'admin',?,?,?,'张会计','李出纳','现金',?,'',?,0,?,'')"),
                  {r.id, r.code, r.date, r.student, r.className, r.supervisor.isNull() ? QVariant() : QVariant(r.supervisor),
                   r.total, r.printQty, r.receiptType});
    }
    void addLine(int receiptId, int detailId, const QString& code, const QString& name, double qty, double price, double amt,
                 const QString& remark = QString())
    {
        db().exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark)"
                                 "values(?,?,?,?,'','次',?,?,?,?)"),
                  {receiptId, detailId, code, name, qty, price, amt, remark});
    }

    // Four receipts: two of today (2019-04-30), one earlier this month, one of March.
    //  1 SK-001  today   张三  12.5  lines XM01 学费 10, XM02 书费 2.5
    //  2 SK'002  today   李四  30    printed twice; line XM02 书费 30
    //  3 SK-003  04-15   王五  40    lines XM03 校服 15, XM09 学费 25 (code and name on two lines)
    //  4 SK-004  03-20   张三丰 12.5 line XM01 学费 12.5
    void seed()
    {
        addReceipt({1, QStringLiteral("SK-001"), QStringLiteral("2019-04-30"), QStringLiteral("张三"), 12.5, 0,
                    QStringLiteral("一年级1班"), QStringLiteral("王主管")});
        addReceipt({2, QStringLiteral("SK'002"), QStringLiteral("2019-04-30"), QStringLiteral("李四"), 30, 2,
                    QStringLiteral("一年级1班"), QString(), 1});
        addReceipt({3, QStringLiteral("SK-003"), QStringLiteral("2019-04-15"), QStringLiteral("王五"), 40, 0,
                    QStringLiteral("二年级1班"), QStringLiteral("王主管")});
        addReceipt({4, QStringLiteral("SK-004"), QStringLiteral("2019-03-20"), QStringLiteral("张三丰"), 12.5, 0,
                    QStringLiteral("二年级1班"), QStringLiteral("王主管")});
        addLine(1, 1, QStringLiteral("XM01"), QStringLiteral("学费"), 1, 10, 10);
        addLine(1, 2, QStringLiteral("XM02"), QStringLiteral("书费"), 1, 2.5, 2.5);
        addLine(2, 3, QStringLiteral("XM02"), QStringLiteral("书费"), 1, 30, 30);
        addLine(3, 5, QStringLiteral("XM09"), QStringLiteral("学费"), 1, 25, 25);
        addLine(3, 4, QStringLiteral("XM03"), QStringLiteral("校服"), 1, 15, 15);
        addLine(4, 6, QStringLiteral("XM01"), QStringLiteral("学费"), 1, 12.5, 12.5);
    }
};
