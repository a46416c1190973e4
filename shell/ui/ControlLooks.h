#pragma once
// The looks that mark an input control as being edited (pale yellow), read-only (white) or not available (grey).
class QComboBox;
class QLineEdit;
class QWidget;

void SetEditEditable(QLineEdit* edit);
void SetEditReadOnly(QLineEdit* edit);
void SetEditGreyed(QLineEdit* edit);
void SetComboEditable(QComboBox* combo);
void SetComboReadOnly(QComboBox* combo);
void SetComboGreyed(QComboBox* combo);
// Memos: QPlainTextEdit and QTextEdit.
void SetInputEditable(QWidget* memo);
void SetInputReadOnly(QWidget* memo);

// Edits, combo boxes and memos; other controls are left alone.
void SetControlEditMode(QWidget* control, bool editable);
void SetEditableOrGreyed(QWidget* control, bool editable);
void SetReadOnlyOrGreyed(QWidget* control, bool white);

// Lowers the control's font until its text fits its width, measured with its frame's or form's font; never
// below two thirds of that size (8 for small fonts), and nothing for fonts under 9 points.
void ShrinkFontToFit(QWidget* control);
