/*
 * Runs the main window: a strip of tabs, the page frames made when first needed, and the colours,
 * tab menu and help around them. A page change comes either from the tab control's signal or from
 * ShowPage, which blocks that signal and does the same work itself: reload the database, make and
 * refresh the frame, hand it to the frame switcher. Other units reach the window through callbacks
 * registered once its widgets exist. m_pages holds the frames by page number, and m_shownIndex the
 * page last shown, from which the session's previous page is taken on a click.
 */
#include "shell/ui/ClavoraForm.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/ProgramModes.h"
#include "foundation/ui/WinColor.h"
#include "shell/MainCommands.h"
#include "shell/MainWindowLayout.h"
#include "shell/PictureHelpers.h"
#include "shell/ProgramFiles.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/DemoTour.h"
#include "shell/ui/FrameSwitcher.h"
#include "shell/ui/PageAccess.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/PaintHelpers.h"
#include "shell/ui/TabImages.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TClavoraForm* PowerEventWindow = nullptr;

namespace
{

// The tab sheets: object name, design caption.
struct TPageSheet {
    const char* name;
    const char* caption;
};
// The position of an entry is its page number: the constructor adds the tabs in this order, and
// the pg constants, m_pages and the tab index are used interchangeably. Moving an entry would give
// a page another page's tab.
constexpr TPageSheet kSheets[kPageCount] = {
    {"LoginSheet", "Login"},      {"BuildingsSheet", "Gebäude"},   {"DoorsSheet", "Türen"},
    {"CylsSheet", "Zylinder"},    {"GroupsSheet", "Gruppen"},      {"KeysSheet", "Schlüssel"},
    {"CabinetSheet", "Schränke"}, {"PersonsSheet", "Mitarbeiter"}, {"TransferSheet", "Übergabe"},
    {"LimitsSheet", "Fristen"},   {"HistorySheet", "Protokoll"},   {"UsersSheet", "Benutzer"},
    {"HelpSheet", "Hilfe"},
};

// German source text, also what TabPopupPopup hands to the translation.
constexpr const char* kRenameTabCaption = "Reiter umbenennen ...";

// Until a page's view is registered it shows its tab's caption, in the language of the tabs, on a plain frame.
QWidget* makePlainPage(QWidget* owner, const QString& caption, int page)
{
    auto* frame = new QFrame(owner);
    frame->setObjectName(QStringLiteral("PlaceholderFrame%1").arg(page));
    auto* layout = new QVBoxLayout(frame);
    auto* label = new QLabel(caption, frame);
    label->setObjectName(QStringLiteral("PlaceholderLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return frame;
}

// Forwards the client area's resizes to the layout of the window.
class TResizeWatch : public QObject
{
public:
    // The form is also the parent, so the watch is deleted along with it and does not outlive
    // m_form.
    TResizeWatch(TClavoraForm* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_form->ArrangeMainContent();
        // The event is watched, not consumed: the base answers false and the client area still
        // gets its resize.
        return QObject::eventFilter(watched, event);
    }

private:
    TClavoraForm* m_form;
};

} // namespace

TClavoraForm::TClavoraForm(QWidget* parent) : TContentForm(parent)
{
    setObjectName(QStringLiteral("ClavoraForm"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    QWidget* client = clientArea();

    m_leftColorImage = new QLabel(client);
    m_leftColorImage->setObjectName(QStringLiteral("LeftColorImage"));
    m_leftColorImage->setScaledContents(true);
    // At the bottom of the stack, so that the pages and the content picture cover it where they
    // overlap.
    m_leftColorImage->lower();

    m_bottomColorPanel = new QWidget(client);
    m_bottomColorPanel->setObjectName(QStringLiteral("BottomColorPanel"));
    // A plain child widget does not paint its palette's window colour unless this is on.
    m_bottomColorPanel->setAutoFillBackground(true);
    QPalette bottom = m_bottomColorPanel->palette();
    bottom.setColor(QPalette::Window, winColorToQColor(kBottomPanelColour));
    m_bottomColorPanel->setPalette(bottom);
    m_bottomColorPanel->hide();

    m_bevel = new QFrame(client);
    m_bevel->setObjectName(QStringLiteral("Bevel1"));
    m_bevel->setFrameStyle(QFrame::Box | QFrame::Raised);
    m_bevel->hide();

    // Only the strip of tabs shows: the frames live in the page area of the frame switcher.
    m_pageControl = new QTabWidget(client);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setDocumentMode(true);
    m_pageControl->tabBar()->setExpanding(false);
    // Every visible tab stays in the row, the help tab at its end included: when they do not fit, their captions
    // are shortened instead of tabs being scrolled out of sight.
    m_pageControl->tabBar()->setUsesScrollButtons(false);
    m_pageControl->tabBar()->setElideMode(Qt::ElideRight);
    const std::vector<QIcon> images = TabImageList();
    m_pageControl->setIconSize(QSize(kTabImageSize, kTabImageSize));
    for (int page = 0; page < kPageCount; ++page) {
        const TPageSheet& sheet = kSheets[page];
        auto* tabSheet = new QWidget(m_pageControl);
        tabSheet->setObjectName(QString::fromUtf8(sheet.name));
        const int image = TabImageIndexOfPage(page);
        // A negative image index stands for a page without an icon.
        m_pageControl->addTab(tabSheet, image < 0 ? QIcon() : images[static_cast<std::size_t>(image)],
                              QString::fromUtf8(sheet.caption));
    }
    // The strip starts disabled and hidden. ShowMainContent changes its visibility but not whether
    // it is enabled.
    m_pageControl->setEnabled(false);
    m_pageControl->hide();
    // Adding the first tab already made it current, before the signal below is connected, so the
    // index is taken over by hand.
    m_shownIndex = m_pageControl->currentIndex();
    // The order matters: pageControlChanging needs m_shownIndex to name the page being left, and
    // pageControlChange overwrites it.
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this](int index) {
        pageControlChanging(index);
        pageControlChange(index);
    });

    m_tabPopup = new QMenu(this);
    m_tabPopup->setObjectName(QStringLiteral("TabPopup"));
    m_renameTabMenu = m_tabPopup->addAction(QString::fromUtf8(kRenameTabCaption));
    m_renameTabMenu->setObjectName(QStringLiteral("RenameTabMenu"));
    connect(m_renameTabMenu, &QAction::triggered, this, &TClavoraForm::RenameTabMenuClick);
    m_pageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu acts on the tab under the mouse, which need not be the page shown.
    connect(m_pageControl, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QTabBar* tabs = m_pageControl->tabBar();
        // The position comes in the page control's coordinates and is mapped to the tab bar's.
        // Beside the tabs tabAt gives -1, for which TabPopupPopup takes the current page.
        TabPopupPopup(tabs->tabAt(tabs->mapFrom(m_pageControl, at)));
        m_tabPopup->popup(m_pageControl->mapToGlobal(at));
    });

    m_loaderEndTimer = new QTimer(this);
    m_loaderEndTimer->setObjectName(QStringLiteral("LoaderEndTimer"));
    // Milliseconds; the timer is set up but not started here.
    m_loaderEndTimer->setInterval(100);
    connect(m_loaderEndTimer, &QTimer::timeout, this, &TClavoraForm::LoaderEndTimerTimer);

    createMenus();
    // Installed after the widgets are made, because a resize runs ArrangeMainContent, which places
    // them.
    client->installEventFilter(new TResizeWatch(this));
    frameSwitcher().setHost(this);
    registerCallbacks();
    SetModeColour();
    ArrangeMainContent();
}

TClavoraForm::~TClavoraForm()
{
    FormDestroy();
}

// ---- pages ----

void TClavoraForm::CreatePageFrame(int page)
{
    // A filled slot ends the call, so callers may ask for a frame as often as they like and it is
    // made once.
    if (page < 0 || page >= kPageCount || m_pages[static_cast<std::size_t>(page)])
        return;
    const TPageFrameMaker& maker = pageFrameMaker(page);
    // No maker and a maker that answers null both end in the plain page, so the slot is filled
    // either way.
    QWidget* frame = maker ? maker(this) : nullptr;
    if (!frame)
        frame = makePlainPage(this, m_pageControl->tabText(page), page);
    // An explicitly hidden widget stays hidden when its parent is shown, so the frame waits for
    // the frame switcher to bring it up.
    frame->hide();
    frame->setParent(clientArea());
    frame->hide();
    m_pages[static_cast<std::size_t>(page)] = frame;
    // The plain page is no IPageView, so it gets a slot in m_pages but is not registered as a view
    // to hand records to.
    if (auto* view = dynamic_cast<IPageView*>(frame))
        SetPageFrame(page, view);
}

// Shows a page on request of the program instead of a click. Without force a hidden tab ends the
// call; with force the tab is made visible first, unless the user's rights hide the page.
void TClavoraForm::ShowPage(int page, bool force)
{
    if (!m_pageControl || page < 0 || page >= kPageCount)
        return;
    // Comes before the visibility test, so the frame exists afterwards even if the page is not
    // shown.
    CreatePageFrame(page);
    if (!m_pageControl->isTabVisible(page)) {
        if (!force || PageHiddenByRights(page))
            return;
        m_pageControl->setTabVisible(page, true);
    }
    // Asking for the page already current skips the reload, but a stale view is still refreshed
    // below. The reload comes first, so that the refresh works on the records just read.
    if (page != currentPage())
        reloadForPageChange();
    RefreshStaleView(page);
    // Help is not remembered: going from the keys page to help and on to the doors leaves the keys
    // page as the previous one.
    if (const int current = currentPage(); current != pgHelp)
        shellSession().PreviousPage = current;
    {
        // The change handlers would remember the page a second time.
        const QSignalBlocker block(m_pageControl);
        m_pageControl->setCurrentIndex(page);
    }
    // With the signal blocked pageControlChange does not run, so its bookkeeping and the change of
    // frame are done here.
    m_shownIndex = page;
    frameSwitcher().ShowFrame(m_pages[static_cast<std::size_t>(page)]);
}

// Hides or shows the tab strip, the bevel and the frames together. When hiding, the picture is
// taken first, while the pages can still be painted; when showing, it is deleted last, after the
// pages are back. A second call to hide finds the picture in place and keeps it, since there would
// be no pages left to paint.
void TClavoraForm::ShowMainContent(bool show)
{
    // The work that hides the pages runs in windows that leave much of this one in view (a window frame narrower than
    // it, file dialogs and boxes): a faded picture of the pages stands in for them, as behind a dialog, instead of an
    // empty grey window.
    if (!show && !m_contentPicture && m_pageControl->isVisible()) {
        QImage picture;
        PaintToBitmap(picture);
        // The client area's place in the window; the picture's position is kept in window
        // coordinates from here on.
        QPoint origin = clientArea()->pos();
        // With the menu bar in the picture, the place it leaves when the work takes it off shows it faded, not an
        // empty strip.
        if (QWidget* bar = menuWidget(); bar && bar->isVisible() && !picture.isNull() && bar->y() < origin.y()) {
            // Taller by the distance from the bar's top to the client area's: with the bar at 0
            // and the client area at 24, 24 rows are added and the pages are drawn from row 24.
            QImage whole(picture.width(), picture.height() + origin.y() - bar->y(), picture.format());
            whole.fill(palette().color(QPalette::Window));
            QPainter painter(&whole);
            bar->render(&painter, QPoint(bar->x() - origin.x(), 0));
            painter.drawImage(0, origin.y() - bar->y(), picture);
            // Ended before the assignment, because copying a QImage that is still being painted on
            // makes a deep copy.
            painter.end();
            picture = whole;
            // The picture now begins at the bar's top, so its origin moves up with it.
            origin.setY(bar->y());
        }
        if (!picture.isNull()) {
            FadeBitmap(picture);
            m_contentPicture = new QLabel(clientArea());
            m_contentPicture->setObjectName(QStringLiteral("ContentPicture"));
            m_contentPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_contentPicture->setPixmap(QPixmap::fromImage(picture));
            m_contentPicture->setGeometry(0, 0, picture.width(), picture.height());
            m_contentPictureOrigin = origin;
            // Window coordinates become client coordinates. With the origin at 0 and the client
            // area at 24 the label stands at -24, its menu part cut off; once the bar is gone the
            // client area is at 0, and so is the label.
            m_contentPicture->move(m_contentPictureOrigin - clientArea()->pos());
            // Where the pages stand: above the side picture, below the colour strips and any window frame.
            m_contentPicture->stackUnder(m_pageControl);
            m_contentPicture->show();
        }
    }
    m_contentVisible = show;
    m_pageControl->setVisible(show);
    m_bevel->setVisible(show);
    // The frames are children of the client area, not of the tab control, so hiding the control
    // does not hide them.
    frameSwitcher().SetVisible(show);
    // Deleting a null pointer does nothing, so showing the pages without a picture in place is
    // fine.
    if (show)
        delete m_contentPicture.data();
}

int TClavoraForm::currentPage() const
{
    return m_pageControl ? m_pageControl->currentIndex() : -1;
}

QWidget* TClavoraForm::pageWidget(int page) const
{
    // Null for a number out of range and for a page whose frame is not made yet.
    return page >= 0 && page < kPageCount ? m_pages[static_cast<std::size_t>(page)].data() : nullptr;
}

bool TClavoraForm::tabVisible(int page) const
{
    return page >= 0 && page < kPageCount && m_pageControl->isTabVisible(page);
}

void TClavoraForm::setTabVisible(int page, bool visible)
{
    if (page >= 0 && page < kPageCount)
        m_pageControl->setTabVisible(page, visible);
}

void TClavoraForm::pageControlChanging(int newIndex)
{
    // The tab bar has already moved on; the page left is the one last shown.
    if (m_shownIndex >= 0 && m_shownIndex != pgHelp && m_shownIndex != newIndex)
        shellSession().PreviousPage = m_shownIndex;
}

void TClavoraForm::pageControlChange(int index)
{
    // Stored for -1 as well, so that pageControlChanging then finds no page to remember.
    m_shownIndex = index;
    if (index < 0)
        return;
    // Same order as in ShowPage: reload, make the frame, refresh it, and show it last, when its
    // contents are up to date.
    reloadForPageChange();
    CreatePageFrame(index);
    RefreshStaleView(index);
    frameSwitcher().ShowFrame(m_pages[static_cast<std::size_t>(index)]);
}

void TClavoraForm::reloadForPageChange()
{
    // The page shown next shows what other workstations saved meanwhile.
    if (MainDB && MainDB->isOpen())
        ReloadDatabase();
}

// Several of these functions capture this window, so unregisterCallbacks has to clear them before
// it goes.
void TClavoraForm::registerCallbacks()
{
    // Current page, tab visibility and captions answer from the bound page control.
    BindPageControl(m_pageControl);
    TPageCallbacks& callbacks = pageCallbacks();
    callbacks.createPageFrame = [this](int page) { CreatePageFrame(page); };
    callbacks.showPage = [this](int page, bool force) { ShowPage(page, force); };
    callbacks.showMainContent = [this](bool show) { ShowMainContent(show); };
    callbacks.database = [] { return MainDB; };
    callbacks.pumpMessages = [] { ProcessMessagesCounted(); };
    // Qt stacks override cursors, so every call with true needs its own call with false before the
    // normal cursor returns.
    callbacks.busyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    TShellContext& context = shellContext();
    context.database = [] { return MainDB; };
    context.coreText = [](int n) { return CoreText(n); };
    context.terminating = [] { return QCoreApplication::closingDown(); };
    context.showPage = [this](int page, bool force) { ShowPage(page, force); };
    context.beep = [] { QApplication::beep(); };
}

void TClavoraForm::unregisterCallbacks()
{
    // The entries left set, such as database and pumpMessages, capture nothing of the window and
    // keep working without it.
    TPageCallbacks& callbacks = pageCallbacks();
    callbacks.createPageFrame = nullptr;
    callbacks.showPage = nullptr;
    callbacks.showMainContent = nullptr;
    callbacks.currentPage = nullptr;
    callbacks.tabVisible = nullptr;
    callbacks.setTabVisible = nullptr;
    callbacks.setTabCaption = nullptr;
    callbacks.busyCursor = nullptr;
    // A page control bound by somebody else in the meantime stays bound.
    if (PageControl() == m_pageControl)
        BindPageControl(nullptr);
    TShellContext& context = shellContext();
    context.showPage = nullptr;
    context.terminating = nullptr;
    // Takes back the views of the pages this window made, as the frames are deleted with its
    // client area. Pages it did not make are left alone.
    for (int page = 0; page < kPageCount; ++page)
        if (m_pages[static_cast<std::size_t>(page)])
            SetPageFrame(page, nullptr);
}

// ---- layout and colours ----

void TClavoraForm::ArrangeMainContent()
{
    const QWidget* client = clientArea();
    // Testing m_pageControl covers the bevel and the colour strips too, since the constructor
    // makes them before it.
    if (!client || !m_pageControl)
        return;
    const TMainLayout layout = ArrangeMainContentRects(client->width(), client->height());
    m_pageControl->setGeometry(layout.tabStrip);
    const QRect& area = layout.pageArea;
    // The frames need bounds of their own, as they do not lie inside the tab control.
    frameSwitcher().SetBounds(area.left(), area.top(), area.width(), area.height());
    m_bevel->setGeometry(layout.bevel);
    m_bottomColorPanel->setGeometry(0, client->height() - layout.bottomPanelHeight, client->width(),
                                    layout.bottomPanelHeight);
    m_leftColorImage->setGeometry(layout.leftColorImage);
    // The picture stays where the pages stood when it was taken, also when the menu bar goes and the client area
    // moves up by its height.
    if (m_contentPicture)
        m_contentPicture->move(m_contentPictureOrigin - client->pos());
    RelocateDemoTour();
}

void TClavoraForm::SetModeColour()
{
    m_modeColour = ModeColour(TimeTravelActive, SandboxMode);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, winColorToQColor(m_modeColour));
    setPalette(palette);
    setAutoFillBackground(true);
    // The gradient is painted again only for a new colour, so repeated calls are cheap. The flag
    // lets the first call through whatever m_paintedColour holds.
    if (!m_gradientPainted || m_paintedColour != m_modeColour) {
        m_paintedColour = m_modeColour;
        m_gradientPainted = true;
        paintGradient();
    }
}

void TClavoraForm::paintGradient()
{
    // Each row has a single colour, so a narrow image is enough; the label's scaled contents
    // stretch it to the full width.
    QImage image(32, kGradientRows, QImage::Format_RGB888);
    const std::vector<std::uint32_t> rows = VerticalGradient(m_modeColour, kBottomPanelColour, kGradientRows);
    for (int y = 0; y < kGradientRows; ++y) {
        const QColor colour = winColorToQColor(rows[static_cast<std::size_t>(y)]);
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, colour);
    }
    m_leftColorImage->setPixmap(QPixmap::fromImage(image));
    ++m_gradientPaints;
}

void TClavoraForm::resizeEvent(QResizeEvent* event)
{
    TContentForm::resizeEvent(event);
    // The client area can also change without the window, as when the menu bar goes; TResizeWatch
    // handles that case.
    ArrangeMainContent();
}

void TClavoraForm::PaintToBitmap(QImage& bitmap)
{
    // The colour strips are not part of what a dialog covers.
    const bool imageShown = m_leftColorImage->isVisible();
    const bool panelShown = m_bottomColorPanel->isVisible();
    // Their visibility was read beforehand, so a strip that was already hidden is not brought up
    // by the restore below.
    m_leftColorImage->hide();
    m_bottomColorPanel->hide();
    TContentForm::PaintToBitmap(bitmap);
    m_leftColorImage->setVisible(imageShown);
    m_bottomColorPanel->setVisible(panelShown);
}

// ---- tab popup ----

void TClavoraForm::TabPopupPopup(int page)
{
    if (page < 0 || page >= kPageCount)
        page = currentPage();
    // The page is kept with the menu entry because the click comes later, when the mouse has left
    // the tab.
    m_renameTabMenu->setData(page);
    const std::uint8_t kind = ItemKindOfPage(page);
    // Without a language environment the German source text is used as it stands.
    const TLngStrRec rename =
        gLngEnv ? gLngEnv->translate(kRenameTabCaption, lngGerman) : TLngStrRec{kRenameTabCaption, lngGerman};
    m_renameTabMenu->setText(QString::fromStdString(ItemKindWord(kind, true).Text + ": " + rename.Text));
    // For other kinds the entry stays in the menu but greyed.
    m_renameTabMenu->setEnabled(kind == 2 || kind == 3 || kind == 5);
}

void TClavoraForm::RenameTabMenuClick()
{
    if (!CheckLoggedInAndSaved())
        return;
    bool given = false;
    // The conversion fails while the entry holds no page yet; the current page is taken then.
    const int page = m_renameTabMenu->data().toInt(&given);
    const std::uint8_t kind = ItemKindOfPage(given ? page : currentPage());
    // Choosing the language already in use sets the texts again after a rename. Without a hook, or
    // when it answers false, they are left alone.
    if (m_hooks.renameKindWords && m_hooks.renameKindWords(kind))
        SwitchProgramLanguage(gLngEnv ? gLngEnv->currentLanguage() : lngNone);
}

// ---- help ----

void TClavoraForm::HelpF1Click()
{
    const int page = currentPage();
    // The transfer page has its own help and stays in front; the help page is not opened for it,
    // even when transferHelp is empty.
    if (page == pgTransfer) {
        if (transferHelp)
            transferHelp();
        return;
    }
    // The answer is not needed: if no file is found, the help page still comes up, with the file
    // opened last left in place.
    ShowHelpPage(HelpFileOfPage(page));
    ShowPage(pgHelp, true);
}

bool TClavoraForm::ShowHelpPage(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    const std::string path = HelpFilePath(fileName, true);
    if (path.empty())
        return false;
    // Set only once a path is found, so a failed call keeps the earlier file for RefreshHelpPage.
    // They are set without an opener too, and the answer is still true.
    m_helpFilePath = path;
    m_helpFileName = fileName;
    if (const THelpFileOpener& open = helpFileOpener())
        open(path);
    return true;
}

void TClavoraForm::RefreshHelpPage()
{
    // Opens the file again only if its name now leads to another path. The member is passed by
    // reference and assigned to itself in ShowHelpPage, which std::string allows.
    if (!m_helpFileName.empty() && HelpFilePath(m_helpFileName, true) != m_helpFilePath)
        ShowHelpPage(m_helpFileName);
}

// ---- texts ----

std::string TClavoraForm::TextOf(int n)
{
    return MainFormText(n);
}

std::string TClavoraForm::TextOfFmt(int n, std::string_view value)
{
    // TextOf answers by value, so the placeholder is replaced in a copy and the next call finds it
    // again.
    std::string text = TextOf(n);
    lngReplacePlaceholder(text, "%1", value);
    return text;
}
