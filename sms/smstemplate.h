#pragma once
// Message texts from the SMS templates: one of the six templates by number,
// and a template filled from a receipt (with its lines) or from a student.
#include <QString>

class Database;
struct SmsSettings;

// 0..5: the settings' templates 格式1..交费提醒2; any other number gives the empty text.
QString SmsTemplateByType(const SmsSettings& settings, int number);

// kind 0: the receiver text of receipt key ("mobile,contact", the template is ignored);
// kinds 1..4: a receipt message for ss_sale.saleid key; 5 and above: a student
// message for aa_company.companyid key. The line template (明细格式) and the
// company short name come from settings. Throws DbError.
QString FillSmsTemplate(Database& db, const SmsSettings& settings, int kind, int key, const QString& templ);
