/*
 * Sorts widgets into forms and frames and climbs the parent chain to the nearest one. Being a
 * frame rests on a dynamic property that markAsFrame sets, so no widget class of its own is
 * needed.
 */
#include "foundation/ui/ParentLookup.h"

#include <QVariant>
#include <QWidget>

namespace
{

constexpr const char* kFrameProperty = "clavoraFrame";

} // namespace

void markAsFrame(QWidget* widget)
{
    if (widget)
        widget->setProperty(kFrameProperty, true);
}

bool isFrame(const QWidget* widget)
{
    // A marked widget that is a window counts as a form only, so no widget is both.
    return widget && !widget->isWindow() && widget->property(kFrameProperty).toBool();
}

bool isForm(const QWidget* widget)
{
    return widget && widget->isWindow();
}

QWidget* ParentForm(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (isForm(w))
            return w;
    return nullptr;
}

QWidget* ParentFrame(QWidget* control, bool includeSelf)
{
    if (!control)
        return nullptr;
    // The climb does not stop at a window, so a dialog's control may get a frame around the
    // dialog's parent.
    for (QWidget* w = includeSelf || !isFrame(control) ? control : control->parentWidget(); w; w = w->parentWidget())
        if (isFrame(w))
            return w;
    return nullptr;
}

QWidget* ParentFrameOf(QWidget* control, bool includeSelf)
{
    if (!control)
        return nullptr;
    for (QWidget* w = includeSelf || !isFrame(control) ? control : control->parentWidget(); w; w = w->parentWidget())
        if (isFrame(w) || isForm(w))
            return w;
    return nullptr;
}
