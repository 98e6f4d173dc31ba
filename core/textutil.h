#pragma once
// Small shared text helpers.
#include <QString>

QString NormalizeMobile(const QString& text);      // one 11-digit mobile number, or empty
QString UrlEncodeUtf8(const QString& text);
QString UrlEncodeAnsi(const QString& text);        // GBK bytes, percent-encoded
// A keyword as an SQL "contains" pattern: "'%" + keyword + "%' escape '\'", with
// the apostrophe doubled and %, _ and \ escaped, so that the keyword matches
// only itself. Use after "column like ".
QString SqlLikeContains(const QString& keyword);
