#pragma once
// A window imitated inside the main window: a blue title bar that can be dragged, a close button, an optional
// full-screen button, an OK/Cancel footer and an own modal loop. The loop is a QEventLoop that returns the
// toolkit's modal results (1 OK, 2 Cancel or Escape, 11 closed, ended or destroyed) and is safe when the frame or
// its form is deleted while it runs. Being no window of its own, the frame keeps the keyboard as a dialog does:
// Return presses the focused button or OK, Tab goes round the frame's controls and then its buttons without leaving
// it, and the focus goes back where it was when the dialog ends.
#include "shell/ui/ContentFrameUnit.h"

#include "foundation/LngStrRec.h"

#include <QList>
#include <QRect>

#include <functional>
#include <string>

class QEventLoop;
class QHideEvent;
class QKeyEvent;
class QShowEvent;
class QResizeEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TInputFront;
class TWindowBar;

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalClose = 11;

// Values of the loop's alive marker.
inline constexpr int kLoopRunning = 1;
inline constexpr int kLoopFrameDestroyed = 2;
inline constexpr int kLoopFormDestroyed = 3;

class TWindowFrame : public TContentFrame
{
    Q_OBJECT
public:
    using TCloseQuery = std::function<void(TWindowFrame* sender, int result, bool& allow)>;
    using TCloseHandler = std::function<void(TWindowFrame* sender)>;

    explicit TWindowFrame(QWidget* owner);
    ~TWindowFrame() override;

    QFrame* fullPanel() const { return m_fullPanel; }
    QLabel* windowBar() const;
    QPushButton* windowCloseBtn() const { return m_windowCloseBtn; }
    QPushButton* fullscreenBtn() const { return m_fullscreenBtn; }
    QFrame* footPanel() const { return m_footPanel; }
    QPushButton* okBtn() const { return m_okBtn; }
    QPushButton* cancelBtn() const { return m_cancelBtn; }
    int modalResult() const { return m_modalResult; }
    int backdropLevel() const { return m_backdropLevel; }
    void setBackdropLevel(int level) { m_backdropLevel = level; }
    bool keepBackdrop() const { return m_keepBackdrop; }
    void setKeepBackdrop(bool on) { m_keepBackdrop = on; }
    bool modalLoopRunning() const { return m_aliveMarker != nullptr; }
    QRect savedBounds() const { return m_savedBounds; }
    bool dragging() const { return m_dragStartX != kUnlimitedSize; }

    TCloseQuery OnCloseQuery;
    TCloseHandler OnClose;

    void SetContent(TContentFrame* content, bool fit);
    void FitToContent();
    void SizeForContent(int width, int height);
    // The title bar shows two spaces and the text, translated from the given source language.
    void SetCaption(const std::string& text, TLngId language = lngGerman);
    QFrame* AddPanel();
    QPlainTextEdit* AddMemo();
    void EnsureLogo() override;

    [[nodiscard]] int ShowModal(QWidget* focusControl = nullptr);
    void CloseWithResult(int result);
    void SetModalResult(int result);
    void FrameClosed() override;
    void RemoveBackdrop();
    void EnterFullScreen();
    void LeaveFullScreen();
    void SetSizeWithinParent(int width, int height);
    // Escape on the top modal frame: presses Cancel when it can be pressed (a running dialog without one closes as
    // its window's close button does), and clears the key.
    void HandleEscapeKey(int& key);

    void OkBtnClick() { CloseWithResult(kModalOk); }
    void CancelBtnClick() { CloseWithResult(kModalCancel); }
    void WindowCloseBtnClick() { CloseWithResult(kModalClose); }
    void FullscreenBtnClick();
    void WindowBarDblClick();
    void WindowBarMouseDown(int x, int y);
    void WindowBarMouseMove(int x, int y, bool leftHeld);
    void WindowBarMouseUp();
    void WindowBarResize();

    // Used by the form when it is destroyed while the loop runs.
    void markLoop(int value);

    // The controls Tab visits, in order: the content's, then the footer's buttons, then the title bar's.
    QList<QWidget*> tabStops() const;
    // Where the focus goes when the dialog ends; the form sets it before its backdrop hides the controls.
    void setReturnFocus(QWidget* control) { m_returnFocus = control; }

protected:
    // Escape belongs to the dialog in front: a window's Escape shortcut behind it (a "Close" button) stays out.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button Escape presses now, or none.
    QPushButton* escapeButton() const;

private:
    int barHeightShown() const;
    int footHeightShown() const;
    // Title bar on top, footer at the bottom, the client-aligned control in between.
    void layoutPanel();
    // Return on the frame: the focused push button, else OK when it can be pressed. Answers whether one was.
    bool pressDefaultButton();
    void giveFocusBack();
    // The control that takes the keys meant for the running dialog (given the focus).
    QWidget* keysHome();
    void withdrawFromFront();

    bool m_fullPanelAligned = true;
    QPointer<QWidget> m_clientAligned;
    QFrame* m_fullPanel = nullptr;
    TWindowBar* m_windowBar = nullptr;
    QPushButton* m_windowCloseBtn = nullptr;
    QPushButton* m_fullscreenBtn = nullptr;
    QFrame* m_footPanel = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QPointer<TStretchImage> m_footLogo;
    QPointer<QWidget> m_returnFocus;
    // The control that had the keys when a running dialog was hidden (while a dialog opened from it runs).
    QPointer<QWidget> m_focusWhenHidden;

    QRect m_savedBounds;
    int m_savedPlacement = PlacementNone;
    int m_dragStartX = kUnlimitedSize;
    int m_dragStartY = 0;
    int* m_aliveMarker = nullptr;
    QEventLoop* m_loop = nullptr;
    // Its place in front while the loop runs.
    TInputFront* m_inputFront = nullptr;
    int m_modalResult = 0;
    int m_backdropLevel = 0;
    bool m_keepBackdrop = false;
};

// Makes a window frame on the form for the content: mode 2 fits the frame to the content, mode 3 shows it full
// screen. nullptr when content is missing or the form is no content form.
TWindowFrame* ShowInWindowFrame(TContentFrame* content, QWidget* form, int mode, bool withBackdrop);
// False when frame or host is missing or the host already has that state.
bool SetHostWindowFrameEnabled(TContentFrame* content, bool enabled);
// Pulls a dragged window back so that 70 pixels stay reachable; answers whether it had to move.
bool KeepControlInParent(QWidget* control, bool apply);

// Application shutdown ends every running frame loop with 11 and makes later ones return 11 at once. Raised by
// QCoreApplication::aboutToQuit as well.
void setApplicationTerminating(bool on);
bool applicationTerminating();
