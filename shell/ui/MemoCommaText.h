#pragma once
// A memo's lines stored as comma text (one entry a line, an empty line as ""), the form remarks keep in the
// database, and back.
#include <QString>

#include <string>

class QPlainTextEdit;

std::string memoToCommaText(const QPlainTextEdit* memo);
QString commaTextToMemo(const std::string& commaText);
