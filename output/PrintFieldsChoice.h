#pragma once
// The lines of a column chooser: the offered fields in the user's order, each shown (checked) or not, read from and
// written to a stored column text of base-32 field numbers, where bit 30 marks a shown column. The chooser window
// (output/ui/PrintFieldsFrame.h) shows these lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPrintFieldLine {
    std::int32_t Number = 0; // the field number, without the shown bit
    std::string Text;
    bool Checked = false;
};

using TPrintFieldLines = std::vector<TPrintFieldLine>;

// One line per offered field (its number may carry the shown bit); a field with the bit is checked only when the
// stored text is empty. Then each stored entry in order moves its field to the next position and sets its check
// from the bit; unknown numbers are skipped.
TPrintFieldLines LoadFieldLines(const std::vector<std::int32_t>& fields, std::string_view storedText,
                                std::string (*fieldText)(std::int32_t field));
// Every line in order, its number with the shown bit when checked, in base 32, joined by ";". The number list
// receives every line (allLines) or only the checked ones, without the bit.
std::string FieldLinesText(const TPrintFieldLines& lines, std::vector<std::int32_t>* numbers, bool allLines);

// The handover protocols' column choice: the offered list with the stored setting "PrtFieldsLendCtrl".
TPrintFieldLines HandoverProtocolFieldLines();
// Stores the text as "PrtFieldsLendCtrl" of the settings record; false when the write access was refused.
bool SaveHandoverProtocolFields(std::string_view text);
