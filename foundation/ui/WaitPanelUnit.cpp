#include "foundation/ui/WaitPanelUnit.h"

#include "foundation/LoopRun.h"
#include "foundation/ui/WinColor.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace
{

constexpr std::uint32_t kPanelColour = 8421376; // dark teal
constexpr std::uint32_t kTextColour = 16777215;
// The bar's filled width when the panel painted itself last.
constexpr const char* kPaintedFill = "paintedFill";

QFont verdana10(bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(10);
    f.setBold(bold);
    return f;
}

// The containers that are entered, not disabled: plain panels and the wait panel itself.
bool isPanel(const QWidget* w)
{
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || qobject_cast<const TWaitPanel*>(w);
}

QList<QWidget*> childControls(QWidget* parent)
{
    QList<QWidget*> result;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            result.append(w);
    return result;
}

class QtWaitPanel : public IWaitPanel
{
public:
    explicit QtWaitPanel(TWaitPanel* panel) : m_panel(panel) {}
    ~QtWaitPanel() override
    {
        delete m_panel.data();
        for (const QPointer<TWaitPanel>& aside : m_aside)
            if (aside)
                aside->show();
    }
    // A wait the user can stop, begun under the panel of the work around it (the floor plan's "Please wait" while a
    // door's picture converts): one panel stands, this one, and the other comes back after it.
    void standAlone()
    {
        QWidget* window = m_panel ? m_panel->window() : nullptr;
        if (!window)
            return;
        for (TWaitPanel* other : window->findChildren<TWaitPanel*>())
            if (other != m_panel && !other->isHidden()) {
                other->hide();
                m_aside.emplace_back(other);
            }
    }
    void setText(const std::string& message) override
    {
        if (m_panel)
            m_panel->setText(message);
    }
    void addCancelButton(const std::string& caption) override
    {
        if (m_panel)
            m_panel->addCancelButton(caption);
    }
    void removeCancelButton() override
    {
        if (m_panel)
            m_panel->removeCancelButton();
    }
    void setProgressMax(int n) override
    {
        if (m_panel)
            m_panel->setProgressMax(n);
    }
    void setProgressPos(int n) override
    {
        if (m_panel)
            m_panel->setProgressPos(n);
    }
    bool cancelled() const override { return m_panel && m_panel->cancelled(); }
    int progressMax() const override { return m_panel ? m_panel->progressMax() : -1; }
    int progressPos() const override { return m_panel ? m_panel->progressPos() : 0; }
    TWaitPanel* widget() const { return m_panel.data(); }

private:
    QPointer<TWaitPanel> m_panel;
    std::vector<QPointer<TWaitPanel>> m_aside;
};

} // namespace

TWaitPanel::TWaitPanel(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("waitPanel"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, winColorToQColor(kPanelColour));
    p.setColor(QPalette::WindowText, winColorToQColor(kTextColour));
    setPalette(p);
    setFont(verdana10(true));
}

TWaitPanel::~TWaitPanel()
{
    if (m_grownWindow) {
        // Not placed again (and the window grown again) by the resize that gives the size back.
        m_grownWindow->removeEventFilter(this);
        m_grownWindow->setMaximumSize(m_maximumBefore);
        m_grownWindow->resize(m_sizeBefore);
    }
}

void TWaitPanel::setText(const std::string& message)
{
    if (!m_label) {
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("waitMessageLabel"));
        m_label->move(30, 30);
    }
    m_label->setText(QString::fromStdString(message));
    m_label->adjustSize();
    resize(m_label->width() + 60, m_label->height() + 60);
    m_nextLineTop = m_label->y() + m_label->height() + 30;
    // A new message while the work runs: its bar and Cancel go below it again, as when they were made.
    if (m_progressBar)
        placeProgressBar();
    if (m_cancelButton)
        placeCancelButton();
    if (m_progressBar || m_cancelButton)
        resizePanel();
}

void TWaitPanel::placeProgressBar()
{
    int barWidth = width() - 60;
    if (barWidth < 200) {
        barWidth = 200;
        resize(260, height());
    }
    m_progressBar->setGeometry(30, m_nextLineTop, barWidth, m_progressBar->sizeHint().height());
}

void TWaitPanel::setProgressMax(int n)
{
    m_progressMax = std::max(n, 0);
    if (m_progressBar) {
        m_progressBar->setMaximum(m_progressMax);
        return;
    }
    if (m_progressMax <= 0)
        return;
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("waitProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, m_progressMax);
    m_progressBar->setValue(std::min(m_progressPos, m_progressMax));
    placeProgressBar();
    m_progressBar->show();
    if (m_cancelButton)
        placeCancelButton();
    resizePanel();
}

void TWaitPanel::setProgressPos(int n)
{
    m_progressPos = std::max(n, 0);
    if (!m_progressBar)
        return;
    const int value = std::min(m_progressPos, m_progressBar->maximum());
    if (value == m_progressBar->value())
        return;
    m_progressBar->setValue(value);
    // The work under the panel lets messages run seldom or not at all (a reread of the data file lets none): the
    // window is not painted meanwhile, and what stood over the panel's place (a box closed just now, another window)
    // would stay in view inside it. The panel paints itself whole, at once, each time its bar changes on screen (not at
    // every step of a run of thousands, which would cost more than the run).
    const int filled = static_cast<int>(static_cast<std::int64_t>(value) * m_progressBar->width() /
                                        std::max(1, m_progressBar->maximum()));
    if (isVisible() && filled != m_progressBar->property(kPaintedFill).toInt()) {
        m_progressBar->setProperty(kPaintedFill, filled);
        repaint();
    }
}

void TWaitPanel::addCancelButton(const std::string& caption)
{
    if (m_cancelButton)
        return;
    m_cancelButton = new QPushButton(QString::fromStdString(caption), this);
    m_cancelButton->setObjectName(QStringLiteral("waitCancelButton"));
    m_cancelButton->setFont(verdana10(false));
    const int textWidth = QFontMetrics(m_cancelButton->font()).horizontalAdvance(m_cancelButton->text());
    m_cancelButton->resize(textWidth + 20, m_cancelButton->sizeHint().height());
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancelButton->setEnabled(false);
        // The loop working under the panel ends at its next step, as after Cancel on one of its questions.
        (void)stopRunningLoops();
    });
    placeCancelButton();
    resizePanel();
    m_cancelButton->show();
}

void TWaitPanel::removeCancelButton()
{
    if (!m_cancelButton)
        return;
    // A click still queued for it finds no button.
    delete m_cancelButton;
    m_cancelButton = nullptr;
    resizePanel();
}

void TWaitPanel::placeCancelButton()
{
    const int top = m_progressBar ? m_progressBar->y() + m_progressBar->height() + 30 : m_nextLineTop;
    int left = (width() - m_cancelButton->width()) / 2;
    if (left < 30) {
        left = 30;
        resize(m_cancelButton->width() + 60, height());
    }
    m_cancelButton->move(left, top);
}

void TWaitPanel::resizePanel()
{
    int h = m_nextLineTop;
    if (m_cancelButton)
        h = m_cancelButton->y() + m_cancelButton->height() + 30;
    else if (m_progressBar)
        h = m_progressBar->y() + m_progressBar->height() + 30;
    resize(width(), h);
    placeInParent();
}

void TWaitPanel::placeInParent()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // A control that cannot show the panel whole (one put into a window's layout just now and not laid out yet, or
    // one smaller than the panel) would cut it off: the nearest enclosing widget that can show it whole holds it.
    while (!host->isWindow() && host->parentWidget() && (host->width() < width() || host->height() < height()))
        host = host->parentWidget();
    if (host != parentWidget()) {
        parentWidget()->removeEventFilter(this);
        const bool hidden = isHidden();
        setParent(host);
        setVisible(!hidden);
        raise();
    }
    // A small window (a tool's dialog) would cut off the panel's bar and Cancel: it grows to hold the panel.
    if (host->isWindow() && (host->width() < width() || host->height() < height())) {
        if (!m_grownWindow) {
            m_grownWindow = host;
            m_sizeBefore = host->size();
            m_maximumBefore = host->maximumSize();
        }
        const QSize grown(std::max(host->width(), width()), std::max(host->height(), height()));
        // Also one of a fixed size (a box) whose Cancel would be a strip at its edge.
        host->setMaximumSize(m_maximumBefore.expandedTo(grown));
        host->resize(grown);
    }
    // It stays centred when its holder is laid out or resized while the work runs.
    host->installEventFilter(this);
    move(std::max(0, (host->width() - width()) / 2), std::max(0, (host->height() - height()) / 2));
}

bool TWaitPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInParent();
    return QFrame::eventFilter(watched, event);
}

TWaitPanel* showWaitPanel(QWidget* parent, const std::string& message, const std::string& cancelCaption)
{
    if (!parent)
        return nullptr;
    // A popup open now (a menu, a combo box's list) would cover the panel and take the click on its Cancel: it goes,
    // as by Escape.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    auto* panel = new TWaitPanel(parent);
    panel->setText(message);
    if (!cancelCaption.empty())
        panel->addCancelButton(cancelCaption);
    panel->raise();
    panel->show();
    panel->resizePanel();
    return panel;
}

TWaitPanelsAside::TWaitPanelsAside()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        for (TWaitPanel* panel : window->findChildren<TWaitPanel*>())
            if (!panel->isHidden()) {
                panel->hide();
                m_hidden.emplace_back(panel);
            }
}

TWaitPanelsAside::~TWaitPanelsAside()
{
    for (const QPointer<TWaitPanel>& panel : m_hidden)
        if (panel)
            panel->show();
}

namespace
{

// The window a panel opened now stands in: the active one, or the fallback. A popup (a menu, a combo box's list) is
// no place for it: the window it opened from is.
QWidget* waitPanelWindow(QWidget* fallback)
{
    QWidget* window = QApplication::activeWindow();
    while (window && window->windowType() == Qt::Popup)
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window ? window : fallback;
}

} // namespace

void installWaitPanelFactory(QWidget* fallbackParent, std::function<std::string()> emptyText)
{
    QPointer<QWidget> fallback(fallbackParent);
    setWaitPanelFactory(
        [fallback, emptyText = std::move(emptyText)](const std::string& message, const std::string& cancelCaption) {
            QWidget* parent = waitPanelWindow(fallback.data());
            const std::string text = message.empty() && emptyText ? emptyText() : message;
            TWaitPanel* panel = showWaitPanel(parent, text, cancelCaption);
            if (!panel)
                return std::unique_ptr<IWaitPanel>();
            auto own = std::make_unique<QtWaitPanel>(panel);
            if (!cancelCaption.empty())
                own->standAlone();
            return std::unique_ptr<IWaitPanel>(std::move(own));
        });
    setWaitPlaceProbe([fallback]() -> const void* { return waitPanelWindow(fallback.data()); });
}

void disableControlsRecursive(QWidget* parent, std::unique_ptr<TControlList>& list)
{
    if (!parent)
        return;
    if (!list)
        list = std::make_unique<TControlList>();
    for (QWidget* w : childControls(parent)) {
        if (isPanel(w)) {
            disableControlsRecursive(w, list);
        } else if (!w->testAttribute(Qt::WA_ForceDisabled)) { // its own flag, not its parents'
            w->setEnabled(false);
            list->push_back(w);
        }
    }
}

void reEnableControls(QWidget* parent, std::unique_ptr<TControlList>& list, bool freeList)
{
    if (!parent)
        return;
    if (list)
        for (QWidget* w : childControls(parent)) {
            if (std::find(list->begin(), list->end(), w) != list->end())
                w->setEnabled(true);
            if (isPanel(w))
                reEnableControls(w, list, false);
        }
    if (freeList)
        list.reset();
}

TWaitPanel* waitPanelWidget(const IWaitPanel* panel)
{
    const auto* own = dynamic_cast<const QtWaitPanel*>(panel);
    return own ? own->widget() : nullptr;
}

std::unique_ptr<IWaitPanel> ownWaitPanel(TWaitPanel* panel)
{
    return panel ? std::make_unique<QtWaitPanel>(panel) : nullptr;
}
