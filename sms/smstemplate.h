#pragma once
// Message texts from the SMS templates: one of the six templates by number,
// and a template filled from a receipt (with its lines) or from a student.
#include <QString>

class Database;
struct SmsSettings;

// 0..5: the settings' templates 格式1..交费提醒2; any other number gives the empty text.
QString SmsTemplateByType(const SmsSettings& settings, int number);

// What a template is filled for.
enum class SmsFill {
    Receiver,   // the receiver text of receipt key ("mobile,contact"; the template is ignored)
    Receipt,    // a receipt message for ss_sale.saleid key
    Student,    // a student message (payment reminder) for aa_company.companyid key
};
// The line template (明细格式) and the company short name come from settings.
// Throws DbError.
QString FillSmsTemplate(Database& db, const SmsSettings& settings, SmsFill fill, int key, const QString& templ);
