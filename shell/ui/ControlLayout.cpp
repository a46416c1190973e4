/*
 * Sets captions and places controls relative to another widget, in button rows or below a given
 * line. The window registered with SetLayoutMainWindow supplies the font for measuring captions,
 * and a fixed width per character replaces it when there is none. Button rows take two calls:
 * CollectChildControls builds the list with the container in front, and ArrangeButtonRow reads
 * that container's width to choose the button widths. Positions are in parent coordinates, so a
 * control and the widget it is laid over need the same parent.
 */
#include "shell/ui/ControlLayout.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace
{

// A guarded pointer: when the window is destroyed it reads as null, and measuring falls back to
// the fixed width.
QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

void setCaption(QWidget* control, const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else
        control->setWindowTitle(text);
}

int captionWidth(const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    if (const QWidget* window = mainWindow())
        return QFontMetrics(window->font()).horizontalAdvance(text);
    // Without a window a caption of 4 characters counts as 80 pixels.
    return 20 * static_cast<int>(text.size());
}

// With over at y 10 and 40 high, a control 20 high lands at (40 - 20) / 2 + 10 = 20. A control
// taller than over sticks out on both sides.
void centreVertically(QWidget* control, const QWidget* over)
{
    control->move(control->x(), (over->height() - control->height()) / 2 + over->y());
}

QString buttonCaption(const QWidget* button)
{
    const auto* b = qobject_cast<const QAbstractButton*>(button);
    return b ? b->text() : QString();
}

} // namespace

void SetLayoutMainWindow(QWidget* window)
{
    mainWindow() = window;
}

void FitAndCenterControl(QWidget* control, const std::string& caption, const QWidget* over)
{
    if (!control)
        return;
    setCaption(control, caption);
    // The width has to be final before the centring below, which uses it.
    control->resize(captionWidth(caption) + 40, control->height());
    if (over) {
        control->move((over->width() - control->width()) / 2 + over->x(), control->y());
        centreVertically(control, over);
    }
    control->show();
}

void StretchControlOver(QWidget* control, const std::string& caption, const QWidget* over)
{
    if (!control)
        return;
    if (over) {
        control->setGeometry(over->x() + 2, control->y(), over->width() - 4, control->height());
        centreVertically(control, over);
    }
    setCaption(control, caption);
    control->show();
}

void CollectChildControls(QWidget* container, std::unique_ptr<TControlRow>& list)
{
    if (!container)
        return;
    if (!list)
        list = std::make_unique<TControlRow>();
    std::vector<QWidget*> buttons;
    for (QToolButton* b : container->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        buttons.push_back(b);
    // Stable, so buttons with the same left edge, as before a first layout, keep their child
    // order.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    list->insert(list->end(), buttons.begin(), buttons.end());
    list->insert(list->begin(), container);
}

void ArrangeButtonRow(const TControlRow* list)
{
    if (!list || list->empty() || !list->front())
        return;
    std::vector<QWidget*> visible;
    // Starts at 1 because item 0 is the container. isHidden is true only for buttons hidden
    // themselves, so the row can be arranged before its window is shown. Buttons deleted since the
    // list was made read as null.
    for (std::size_t i = 1; i < list->size(); ++i)
        if (QWidget* b = (*list)[i]; b && !b->isHidden())
            visible.push_back(b);
    // Three visible buttons need 240 pixels. In a container of 200 a caption of 45 pixels gives a
    // button of 60, and one of 70 gives 80.
    const bool narrow = list->front()->width() < 80 * static_cast<int>(visible.size());
    int left = 0;
    for (QWidget* b : visible) {
        int width = 80;
        if (narrow) {
            const int text = b->fontMetrics().horizontalAdvance(buttonCaption(b));
            width = text < 50 ? 60 : text + 10;
        }
        if (b->width() != width)
            b->resize(width, b->height());
        b->move(left, b->y());
        left += width;
    }
}

bool SetCaptionFitFont(QWidget* control, const std::string& caption)
{
    if (!control)
        return false;
    setCaption(control, caption);
    if (!mainWindow())
        return true;
    const QString text = QString::fromStdString(caption);
    // Starting from the control's own font keeps its family and style; only the size changes.
    QFont font = control->font();
    for (const int points : {10, 9, 8}) {
        font.setPointSize(points);
        if (QFontMetrics(font).horizontalAdvance(text) <= control->contentsRect().width()) {
            control->setFont(font);
            return true;
        }
    }
    control->setFont(font); // 8 points, the smallest tried
    return false;
}

void ShiftControlsBelow(QWidget* container, int y, int dy)
{
    if (!container)
        return;
    auto* area = qobject_cast<QScrollArea*>(container);
    QWidget* parent = container;
    if (area) {
        area->verticalScrollBar()->setValue(0);
        parent = area->widget();
        if (!parent)
            return;
    }
    // Stays -1 when no child moved, and the scroll area's content then keeps its height.
    int lowest = -1;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child windows such as dialogs have positions on the screen, not in this container.
        if (child->isWindow() || child->y() < y)
            continue;
        // With y 100 and dy 20 a child at 100 goes to 120 and one at 99 stays. Hidden children
        // move too, so they are in place when shown later.
        child->move(child->x(), child->y() + dy);
        lowest = std::max(lowest, child->y() + child->height());
    }
    // A lowest moved child at 120 with height 30 makes the content 156 high.
    if (area && lowest >= 0)
        parent->resize(parent->width(), lowest + 6);
}
