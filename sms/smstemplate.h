#pragma once
// Message texts from the SMS templates: one of the six templates by number,
// and a template filled from a receipt (with its lines) or from a student.
#include <QString>

class Database;

// 0..5: SmsTemplate1..SmsTemplate6; any other number gives the empty text.
QString SmsTemplateByType(int number);

// kind 0: the receiver text of receipt key ("mobile,contact", the template is ignored);
// kinds 1..4: a receipt message for ss_sale.saleid key; 5 and above: a student
// message for aa_company.companyid key. Throws DbError.
QString FillSmsTemplate(Database& db, int kind, int key, const QString& templ);
QString FillSmsTemplate(int kind, int key, const QString& templ);   // on ShareDM1
