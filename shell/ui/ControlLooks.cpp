/*
 * Switches edits, combo boxes and memos between editable, read-only and greyed by setting their
 * input state together with their background colour. The functions for a generic control find its
 * type by casting and pass it to the function for that type. ShrinkFontToFit stands apart: it
 * picks a font size by measuring the control's text with the font of the surrounding frame.
 */
#include "shell/ui/ControlLooks.h"

#include "foundation/ui/ParentLookup.h"
#include "foundation/ui/WinColor.h"
#include "shell/WinHelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace
{

// Changes the Base role, the background of text entry widgets, in a copy of the current palette,
// so the other colours stay.
void setBaseColour(QWidget* w, std::uint32_t colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, winColorToQColor(colour));
    w->setPalette(p);
}

// The two memo classes share no base with setReadOnly, so each needs its own cast.
void setMemoReadOnly(QWidget* memo, bool readOnly)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(memo))
        plain->setReadOnly(readOnly);
    else if (auto* rich = qobject_cast<QTextEdit*>(memo))
        rich->setReadOnly(readOnly);
}

// A cast of null gives null, so this is also the null check of the SetInput functions.
bool isMemo(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// Other types, memos included, give an empty text, which fits at any size.
QString controlText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    return {};
}

} // namespace

void SetEditEditable(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setReadOnly(false);
    setBaseColour(edit, kInputColour);
}

void SetEditReadOnly(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setReadOnly(true);
    setBaseColour(edit, kReadOnlyColour);
}

// Differs from read-only in colour alone; the text can still be selected and copied.
void SetEditGreyed(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setReadOnly(true);
    setBaseColour(edit, kGreyedColour);
}

void SetComboEditable(QComboBox* combo)
{
    if (!combo)
        return;
    combo->setEnabled(true);
    setBaseColour(combo, kInputColour);
}

// A combo box has no read-only state, so it is disabled here and in SetComboGreyed, and the colour
// alone tells the two apart.
void SetComboReadOnly(QComboBox* combo)
{
    if (!combo)
        return;
    combo->setEnabled(false);
    setBaseColour(combo, kReadOnlyColour);
}

void SetComboGreyed(QComboBox* combo)
{
    if (!combo)
        return;
    combo->setEnabled(false);
    setBaseColour(combo, kGreyedColour);
}

void SetInputEditable(QWidget* memo)
{
    if (!isMemo(memo))
        return;
    setMemoReadOnly(memo, false);
    setBaseColour(memo, kInputColour);
}

void SetInputReadOnly(QWidget* memo)
{
    if (!isMemo(memo))
        return;
    setMemoReadOnly(memo, true);
    setBaseColour(memo, kReadOnlyColour);
}

void SetControlEditMode(QWidget* control, bool editable)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        editable ? SetEditEditable(edit) : SetEditReadOnly(edit);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        editable ? SetComboEditable(combo) : SetComboReadOnly(combo);
    else if (isMemo(control))
        editable ? SetInputEditable(control) : SetInputReadOnly(control);
}

// Memos have no greyed look: they go through SetControlEditMode and become read-only when not
// editable.
void SetEditableOrGreyed(QWidget* control, bool editable)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        editable ? SetEditEditable(edit) : SetEditGreyed(edit);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        editable ? SetComboEditable(combo) : SetComboGreyed(combo);
    else
        SetControlEditMode(control, editable);
}

// Never makes a control editable; white only chooses between the two locked looks, and memos
// ignore it.
void SetReadOnlyOrGreyed(QWidget* control, bool white)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        white ? SetEditReadOnly(edit) : SetEditGreyed(edit);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        white ? SetComboReadOnly(combo) : SetComboGreyed(combo);
    else
        SetControlEditMode(control, false);
}

void ShrinkFontToFit(QWidget* control)
{
    if (!control)
        return;
    const QWidget* canvasOwner = ParentFrameOf(control, false);
    if (!canvasOwner || canvasOwner == control)
        return;
    QFont canvasFont = canvasOwner->font(); // a copy: the frame's own font is never changed
    // pointSize is -1 for a font sized in pixels, so such fonts also leave at the check below.
    int size = canvasFont.pointSize();
    if (size < 9)
        return;
    const int lowerBound = shrinkFontLowerBound(size);
    const QString text = controlText(control);
    const int available = control->contentsRect().width();
    // The lower bound itself is taken without measuring, so a long text may still be cut off
    // there.
    while (size > lowerBound) {
        if (QFontMetrics(canvasFont).horizontalAdvance(text) <= available)
            break;
        --size;
        canvasFont.setPointSize(size);
    }
    // Only the size is taken over; family and style stay the control's own. It is set even when no
    // step down was needed, so the control then gets the frame's size.
    QFont own = control->font();
    own.setPointSize(size);
    control->setFont(own);
}
