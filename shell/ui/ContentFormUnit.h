#pragma once
// The base of the main window: it keeps the window frames that live on it, the frames that currently run as
// dialogs (the last is the top one), and the backdrop, a faded still picture of the window that stands in for
// its controls while a dialog is up. Frames, pages and the backdrop live in the client area (the central widget).
#include "shell/ui/UnsharpImage.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QImage;
class TContentFrame;
class TWindowFrame;

class TContentForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TContentForm(QWidget* parent = nullptr);
    ~TContentForm() override;

    // The form itself, or the form whose client area the widget is; nullptr otherwise.
    static TContentForm* formOf(QWidget* widget);
    QWidget* clientArea() const { return m_client; }

    bool isClosing() const { return m_closing; }
    TUnsharpImage* backdrop() const { return m_backdrop.data(); }
    std::vector<TWindowFrame*> windowFrames() const;
    std::vector<TWindowFrame*> modalFrames() const;

    // A hidden window frame on the form; with a backdrop when asked. nullptr while the form is destroyed.
    TWindowFrame* NewWindowFrame(bool withBackdrop);
    void PurgeWindowFrames();
    // Makes the backdrop when there is none and answers its level; frames opened meanwhile share it.
    int ShowBackdrop();
    // Frees the backdrop when it has that level, and then sets level to 0.
    void FreeBackdrop(int& level);
    int BackdropLevel() const;
    void AddModalFrame(TWindowFrame* frame);
    void RemoveModalFrame(TWindowFrame* frame);
    TWindowFrame* TopModalFrame() const;
    // Ends every running dialog with 11, the top one first.
    bool CloseModalFrames(bool force);
    void ForgetFrame(TContentFrame* frame, bool closing, int level);
    void CentreFrame(QWidget* frame);
    // Paints the client area into the picture (sized to it). The main window leaves out its transient panels.
    virtual void PaintToBitmap(QImage& bitmap);
    void FormResize();

private:
    // Another dialog that is still up (running, or visible) holds the backdrop of that level.
    bool backdropStillNeeded(const QObject* closing, int level) const;

    bool m_closing = false;
    QWidget* m_client = nullptr;
    std::unique_ptr<std::vector<QPointer<TWindowFrame>>> m_windowFrames;
    std::unique_ptr<std::vector<QPointer<TWindowFrame>>> m_modalFrames;
    QPointer<TUnsharpImage> m_backdrop;
};
