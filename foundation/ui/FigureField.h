#pragma once
// A field that shows a figure (a stock count, a total, a quantity) which grows with the client: whatever figure the
// program puts in stands whole, however many digits it has ("110000" is never shown, or kept, as "11000"). The field
// keeps no length limit that would cut it and widens to it. A field the user types into (typedLength above 0: the
// design's length, which its width keeps room for) takes a whole figure from 0 to the largest whole number, of any
// length, and refuses anything else at the keystroke with a word beside the field naming what it takes.
class QLineEdit;

void makeFigureField(QLineEdit* field, int typedLength);
// The width the field needs to show its text whole, and at least `digits` digits.
int figureFieldWidth(const QLineEdit* field, int digits);
