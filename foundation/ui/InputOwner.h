#pragma once
// The one answer to "what stands in front of the user and takes the input": a stack of the modal things standing now,
// the innermost last: a box, a window frame running modally in its window, a stoppable wait while it pumps. Each
// stands as a scope (TInputFront) while it runs. A modal window newer than the top that did not stand itself (a file
// dialog) counts as a box in front, and so does a popup without an opener that opened after the top came (a file
// dialog's name completion); a popup with an opener belongs where its opener does.
//
// One application event filter asks it: input aimed at a widget that the members above its own hold back is taken
// without effect. A box or a wait holds back every window, a frame only its own. Keys meant for a frame's window go to
// the control that takes the frame's keys (after Alt alone gave them to the menu bar, after a click behind); Escape
// under a wait presses that wait's Cancel; the close request of a window behind a wait is handed to the wait. Where
// only boxes stand the toolkit's own modality holds the windows behind, and the filter adds nothing.
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;

enum class TFrontKind { Box, Frame, Wait };

// How a member answers the input meant for it that lands behind it.
struct TFrontAnswers {
    // A frame: the control that takes its keys now (given the focus).
    std::function<QWidget*()> keys;
    // A wait: Escape presses its Cancel.
    std::function<void()> escape;
    // A wait: the close request of a window behind it.
    std::function<void(QWidget* window)> closeBehind;
};

class TInputFront
{
public:
    // input: the widget that takes the member's input (the box, the frame, the wait's panel); null stands for nothing
    // of its own (a wait whose panel is gone) and holds back all the same.
    TInputFront(TFrontKind kind, QWidget* input, TFrontAnswers answers = {});
    ~TInputFront();
    TInputFront(const TInputFront&) = delete;
    TInputFront& operator=(const TInputFront&) = delete;

    // Leaves the stack at once: its widget is under destruction and is not asked again.
    void withdraw();

private:
    std::uint64_t m_serial;
};

// What stood in front at a moment (a held request's), compared later.
struct TFrontMark {
    std::uint64_t serial = 0;
    QPointer<QWidget> modal;
};
TFrontMark inputFrontNow();
// Whether nothing stands in front now that came after the mark (a box opened since).
bool nothingInFrontSince(const TFrontMark& mark);
