#pragma once
#include <QString>

// Evaluates an arithmetic formula; returns the value as general number text,
// or one of the evaluator's messages. Never throws.
QString EvalFormula(const QString& formula);
