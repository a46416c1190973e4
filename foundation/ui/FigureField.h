#pragma once
// A field that shows a figure (a stock count, a total, a quantity) which grows with the client: whatever figure the
// program puts in stands whole, however many digits it has ("110000" is never shown, or kept, as "11000"). The field
// keeps no length limit that would cut it and widens to it. A field the user types into (typedLength above 0: the
// design's length, which its width keeps room for) takes a whole figure from 0 to the largest whole number, of any
// length, and refuses anything else at the keystroke with a word beside the field naming what it takes.
#include <cstdint>
#include <limits>
#include <string>

class QLineEdit;

// The largest figure the program's whole numbers hold: a count or total is read back as one.
inline constexpr std::int64_t kLargestFigure = std::numeric_limits<std::int32_t>::max();

// The figures a field takes where they are fewer than every whole number from 0 up, and the word that says why.
struct TFigureLimit {
    std::int64_t Lowest = 0;
    std::int64_t Highest = kLargestFigure;
    // Translated words naming the limit ("höchstens 999 je Übergabe"); empty where the range says it all.
    std::string Reason;
    // An empty field is taken (it stands for the field's default); a grid cell's editor keeps it open instead.
    bool TakesEmpty = true;
};

void makeFigureField(QLineEdit* field, int typedLength);
// Holds what the user types into the field (a figure field, or any line edit such as a grid cell's editor, which
// becomes one) to the limit: a figure within it is taken whole, anything else is refused at its keystroke with the
// word beside the field, which names the range and the reason. A later call sets the limit anew.
void setFigureLimit(QLineEdit* field, const TFigureLimit& limit);
// The width the field needs to show its text whole, and at least `digits` digits.
int figureFieldWidth(const QLineEdit* field, int digits);
