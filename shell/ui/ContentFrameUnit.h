#pragma once
// The base of dialog-like views: frames that are shown inside a window frame (or straight on a content form),
// with a desired and a maximum size and a placement that the form keeps when it is resized.
#include "shell/ui/PictureWidgets.h"

#include <QFrame>
#include <QPointer>

#include <climits>

class QWheelEvent;
class TContentForm;
class TWindowFrame;

inline constexpr int kUnlimitedSize = INT_MAX;

enum TFramePlacement : int { PlacementNone = 0, PlacementCentre = 1, PlacementFill = 2 };

class TContentFrame : public QFrame
{
    Q_OBJECT
public:
    // The frame is placed on the owner (on a content form: in its client area). An empty design size keeps the
    // widget's current size as the desired size.
    explicit TContentFrame(QWidget* owner, QSize designSize = {});
    ~TContentFrame() override;

    bool isClosing() const { return m_closing; }
    int placement() const { return m_placement; }
    void setPlacement(int placement) { m_placement = placement; }
    bool freeOnPurge() const { return m_freeOnPurge; }
    void setFreeOnPurge(bool on) { m_freeOnPurge = on; }
    TWindowFrame* hostFrame() const;
    TContentFrame* content() const { return m_content.data(); }
    QWidget* owner() const { return m_owner.data(); }
    int desiredWidth() const { return m_desiredWidth; }
    int desiredHeight() const { return m_desiredHeight; }
    int maxWidth() const { return m_maxWidth; }
    int maxHeight() const { return m_maxHeight; }
    TStretchImage* logoImage() const { return m_logoImage.data(); }

    virtual void SetDesiredSize(int width, int height);
    virtual void SetMaxSize(int width, int height);
    // With recursive set: child content frames first, then the child frames and panels stacked top to bottom.
    virtual void Relayout(bool recursive);
    // Tells the owner form and the parent form that the frame is gone (or hidden).
    virtual void FrameClosed();
    virtual void ApplyPlacement();

    void Centre();
    void CentreInParent();
    void FillParent();
    TContentForm* ParentContentForm() const;
    virtual void EnsureLogo();

protected:
    void wheelEvent(QWheelEvent* event) override;
    // Run by the most derived destructor: marks the frame closing and tells the forms once.
    void beginDestruction();
    void applyClampedSize();

    bool m_closing = false;
    int m_placement = PlacementNone;
    bool m_freeOnPurge = false;
    QPointer<TWindowFrame> m_hostFrame;
    QPointer<TContentFrame> m_content;
    QPointer<QWidget> m_owner;
    int m_desiredWidth = 0;
    int m_desiredHeight = 0;
    int m_maxWidth = kUnlimitedSize;
    int m_maxHeight = kUnlimitedSize;
    QPointer<TStretchImage> m_logoImage;

private:
    friend class TWindowFrame;
    bool m_destructionBegun = false;
};

// Scrolls the nearest scroll area above the widget by one line: up for a positive delta, down for a negative one.
void scrollParentByWheel(QWidget* widget, int delta);
