#pragma once
// Small builders for the rows tests need, in place of raw INSERT statements:
//   Student(40).code("XY40").name("沈八").sex("女").left().add(db);
//   FeeItem(1).code("XM01").name("学费").unit("期").price(300).fixed().add(db);
//   Receipt(50).code("OLD").date(day).student("陈一").add(db);
// Columns not set keep the table's defaults. add() throws DbError.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class Database;

class RowBuilder {
public:
    RowBuilder(const char* table, const char* keyColumn, int key);
    // Any other column.
    RowBuilder& set(const char* column, const QVariant& value);
    void add(Database& db) const;

protected:
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
};

template <class Self>
class Builder : public RowBuilder {
public:
    using RowBuilder::RowBuilder;
    Self& with(const char* column, const QVariant& value)
    {
        set(column, value);
        return static_cast<Self&>(*this);
    }
};

// aa_company: a student, attending unless left() is called.
class Student : public Builder<Student> {
public:
    explicit Student(int id);
    Student& code(const QString& v) { return with("tablecode", v); }
    Student& name(const QString& v) { return with("name", v); }
    Student& nameCode(const QString& v) { return with("namecode", v); }
    Student& sex(const QString& v) { return with("sex", v); }
    Student& className(const QString& v) { return with("stuclass_name", v); }
    Student& contact(const QString& contact, const QString& phone) { return with("linkman", contact).with("phone", phone); }
    Student& mobile(const QString& v) { return with("mobile", v); }
    Student& left() { return with("useflag", -1); }
    Student& nextDate(const QDate& d) { return with("nextdate", d.toString(QStringLiteral("yyyy-MM-dd"))); }
};

// aa_goods: a fee item.
class FeeItem : public Builder<FeeItem> {
public:
    explicit FeeItem(int id);
    FeeItem& code(const QString& v) { return with("tablecode", v); }
    FeeItem& name(const QString& v) { return with("name", v); }
    FeeItem& nameCode(const QString& v) { return with("namecode", v); }
    FeeItem& unit(const QString& v) { return with("unit_name", v); }
    FeeItem& price(double v) { return with("price", v); }
    FeeItem& barcode(const QString& v) { return with("barcode", v); }
    FeeItem& fixed(bool on = true) { return with("fixflag", on ? -1 : 0); }
};

// ss_sale: a stored receipt header (no lines).
class Receipt : public Builder<Receipt> {
public:
    explicit Receipt(int id);
    Receipt& code(const QString& v) { return with("billcode", v); }
    Receipt& date(const QDate& d) { return with("billdate", d.toString(QStringLiteral("yyyy-MM-dd"))); }
    Receipt& student(const QString& v) { return with("companyname", v); }
    Receipt& total(double v) { return with("totalamt", v); }
};

// Stores a login password for the operator of that name as aa_staff.loginpwd
// holds it: NULL, '' or a hash (HashPassword).
void setPassword(Database& db, const QString& name, const QVariant& stored);
