#pragma once
// A field that shows a figure (a stock count, a total, a quantity) which grows with the client: whatever figure the
// program puts in stands whole, however many digits it has ("110000" is never shown, or kept, as "11000"). The field
// keeps no length limit that would cut it and widens to it; what the user types is held to the field's own length
// (typedLength characters; 0: any) or to the length of the figure shown, whichever is longer, except a whole figure,
// which is taken whole; a longer text of another kind is refused with a word beside the field.
class QLineEdit;

void makeFigureField(QLineEdit* field, int typedLength);
// The width the field needs to show its text whole, and at least `digits` digits.
int figureFieldWidth(const QLineEdit* field, int digits);
