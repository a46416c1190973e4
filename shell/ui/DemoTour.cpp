/*
 * Leads the user through the program in numbered steps, each with a text in a yellow panel and,
 * where the step has a target, four yellow bars around a control. The kSteps table gives the page,
 * target and text position, and RunStep adds the actions that the table cannot express. One shared
 * state holds the window, the tour and the tour's own language texts. InstallDemoTour must supply
 * the window before StartDemoTour can do anything. Afterwards the panel's buttons drive the tour,
 * while EndTour takes back the tabs and the check box it changed.
 */
#include "shell/ui/DemoTour.h"

#include "foundation/EncodingDetect.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PackedSysFiles.h"
#include "foundation/PgmSet.h"
#include "foundation/ui/WinColor.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/FrameSwitcher.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

constexpr std::uint32_t kTourColour = 0x00FFFF; // yellow (BGR)
constexpr int kPageControlRaise = 20;           // a page control is framed above its tabs
constexpr int kMissingFileHint = 129;           // the program's numbered text after the missing file's path

// Captions of the two buttons: 1 moves on, 2 ends the tour.
TLngUnitTexts& tourTexts()
{
    static TLngUnitTexts texts("DemoTourUnit", {{1, "Weiter"}, {2, "Tour beenden"}});
    return texts;
}

struct TTourState {
    QPointer<TClavoraForm> form;
    std::unique_ptr<TDemoTour> tour;
    std::unique_ptr<TLngEnvironment> language;
    // The persons page's "alle Türen auflisten" as it was before a tour switched it on; empty when no tour
    // remembered it, so that ending a tour early leaves the user's choice alone.
    std::optional<bool> showAllDoors;
};

// One state for the whole program, made on first use. The form is held by a guarded pointer, so a
// destroyed window reads as null.
TTourState& state()
{
    static TTourState s;
    return s;
}

std::string programFolder()
{
    // A non-empty result ends with a slash, so a relative name can be appended directly. An empty
    // folder stays empty, which makes the path relative to the working directory.
    const std::string& folder = gPgmSet.programFolder.empty() ? gPgmSet.programFileFolder : gPgmSet.programFolder;
    if (!folder.empty() && folder.back() != '/')
        return folder + '/';
    return folder;
}

// Once per window: the bundle's system files first, else the file beside the program.
bool loadTourLanguage()
{
    // Only a successful load is stored, so a failed one is tried again at the next start.
    TTourState& s = state();
    if (s.language)
        return true;
    auto language = std::make_unique<TLngEnvironment>();
    std::string bytes = ReadSectionSysFile("MiscSysFiles", kDemoTourLngRelative);
    if (!bytes.empty()) {
        (void)decodeTextByBOM(bytes);
        if (language->addFromText(bytes)) {
            s.language = std::move(language);
            return true;
        }
    }
    const std::string path = programFolder() + kDemoTourLngRelative;
    // With the error code a file system failure counts as a missing file and does not throw.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error) && language->loadFile(path, false)) {
        s.language = std::move(language);
        return true;
    }
    (void)showError(CoreText(43) + "\r" + path + "\r\r" + lngNumberedTextRec(kMissingFileHint).Text);
    return false;
}

// The tour's texts live in an environment of their own, which does not follow the program's
// language by itself; both languages must be copied before texts are read.
void copyLanguages()
{
    if (TLngEnvironment* language = state().language.get()) {
        language->setCurrentLanguage(gLngEnv->currentLanguage());
        language->setSecondLanguage(gLngEnv->secondLanguage());
    }
}

// Steps 1 and 13 tell of the demo data: on a client with keys and key holders none are made, and the tour says
// nothing of them there.
constexpr int kKeysPageRealClientText = 15;
constexpr int kDemoLoadState = 5; // the demo data are shown: nothing is saved
constexpr int kLastRealClientText = 16;

bool demoDataShown()
{
    return MainDB && MainDB->isOpen() && MainDB->loadState() == kDemoLoadState;
}

// Texts count from 1 and steps from 0, so step 2 shows text 3. Without demo data, step 1 shows 15
// instead of 2 and step 13 shows 16 instead of 14.
int stepTextNumber(int step)
{
    if (step == 1 && !demoDataShown())
        return kKeysPageRealClientText;
    if (step == 13 && !demoDataShown())
        return kLastRealClientText;
    return step + 1;
}

std::string stepText(int n)
{
    TLngEnvironment* language = state().language.get();
    // Without loaded texts this is empty, and showText then shows a single blank line.
    std::string text = language ? language->numberedText(n).Text : std::string();
    (void)replaceLngLineBreaks(text, "\n");
    return text;
}

QFrame* yellowPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, winColorToQColor(kTourColour));
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(palette);
    // A plain frame does not fill its background by itself; without this the yellow would not
    // appear.
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

QPushButton* tourButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    button->setFont(font);
    button->setFixedSize(TDemoTour::kButtonWidth, TDemoTour::kButtonHeight);
    return button;
}

// The rows of the tour: the page shown, the frame and where the text goes. Actions beyond these are in RunStep.
struct TStepRow {
    int page;           // -1: the page stays
    const char* target; // nullptr: the frame stays as it is
    const char* second; // the frame's lower-right corner, when another control gives it
    bool hideFrame;
    std::uint8_t mode;
};
// The keys page's button row and issue button carry the page base's names.
constexpr TStepRow kSteps[TDemoTour::kLastStep + 1] = {
    {-1, nullptr, nullptr, true, TDemoTour::LowerHalf},
    {pgKeys, nullptr, nullptr, false, TDemoTour::LowerHalf},
    {pgKeys, "ListingFrame", nullptr, false, TDemoTour::LowerHalf},
    {pgKeys, "EdPanel", nullptr, false, TDemoTour::LowerHalf},
    {pgKeys, "BtnPanel", nullptr, false, TDemoTour::LowerHalf},
    {pgKeys, "TransferBtn", nullptr, false, TDemoTour::LowerHalf},
    {pgPersons, "ListingFrame", "EdPanel", false, TDemoTour::LowerHalf},
    {pgPersons, "KeysTitelPanel", "KeyGrid", false, TDemoTour::UpperHalf},
    {pgPersons, "ZugangPageControl", nullptr, false, TDemoTour::UpperHalf},
    {pgPersons, nullptr, nullptr, false, TDemoTour::UpperHalf},
    {pgDoors, nullptr, nullptr, true, TDemoTour::LowerHalf},
    {pgCylinders, "LinkPageControl", nullptr, false, TDemoTour::UpperHalf},
    {pgKeys, nullptr, nullptr, true, TDemoTour::WholeArea},
    {-1, nullptr, nullptr, true, TDemoTour::WholeArea},
};

} // namespace

TDemoTour::TDemoTour(TClavoraForm& form) : m_form(&form) {}

// Bars and panel are children of the client area. If the window went first, the guarded pointers
// are null and the deletes do nothing.
TDemoTour::~TDemoTour()
{
    // The controls belong to the window; a window that is still there drops them with the tour.
    for (const QPointer<QFrame>& bar : m_bars)
        delete bar.data();
    delete m_textPanel.data();
}

QString TDemoTour::text() const
{
    QStringList lines;
    for (const QLabel* line : m_textLines)
        lines << line->text();
    return lines.join(QLatin1Char('\n'));
}

// Made on first need and kept between runs. The panel stands for the whole set: while it exists
// nothing is made again.
void TDemoTour::createControls()
{
    if (m_textPanel || !m_form)
        return;
    QWidget* client = m_form->clientArea();
    m_textPanel = yellowPanel(client, "DemoTourPanel");
    m_textPanel->setFixedWidth(kPanelWidth);
    m_textPanel->setFrameShape(QFrame::Box);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(16);
    m_textPanel->setFont(font);
    auto* next = tourButton(m_textPanel, "DemoTourNextBtn");
    auto* end = tourButton(m_textPanel, "DemoTourEndBtn");
    // Centres two buttons with a gap of 20 between them.
    const int left = (kPanelWidth - 2 * kButtonWidth - 20) / 2;
    next->move(left, 0);
    end->move(left + kButtonWidth + 20, 0);
    // The panel is the context object, so the connections end with it, and the destructor deletes
    // it before the captured tour is gone.
    QObject::connect(next, &QPushButton::clicked, m_textPanel, [this] { RunStep(); });
    QObject::connect(end, &QPushButton::clicked, m_textPanel, [this] { EndBtnClick(); });
    // The panel is no dialog: Escape while it has the focus works its cancel button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_textPanel);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, end, &QPushButton::click);
    m_nextBtn = next;
    m_endBtn = end;
    // Place relies on this order: 0 top, 1 left, 2 right, 3 bottom.
    const std::array<const char*, 4> names = {"DemoTourTopBar", "DemoTourLeftBar", "DemoTourRightBar",
                                              "DemoTourBottomBar"};
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        m_bars[i] = yellowPanel(client, names[i]);
        m_bars[i]->resize(kBarSize, kBarSize);
    }
}

// Replaces the text lines, fits the panel's height to them and only then calls Place, which
// centres the panel by that height.
void TDemoTour::showText(std::uint8_t mode, int n)
{
    createControls();
    if (!m_textPanel)
        return;
    for (QLabel* line : m_textLines)
        delete line;
    m_textLines.clear();
    const QStringList lines = QString::fromStdString(stepText(n)).split(QLatin1Char('\n'));
    for (const QString& text : lines) {
        auto* label = new QLabel(text, m_textPanel);
        label->setObjectName(QStringLiteral("DemoTourLine"));
        // The lines made so far give the row, so the first label is at 20 and each next one
        // kLineHeight lower.
        label->move(20, 20 + kLineHeight * static_cast<int>(m_textLines.size()));
        label->adjustSize();
        label->show();
        m_textLines.push_back(label);
    }
    const int count = static_cast<int>(m_textLines.size());
    // Leaves 20 pixels above the text, 20 between text and buttons and 20 below the buttons.
    m_textPanel->setFixedHeight(kLineHeight * count + kButtonHeight + 60);
    m_nextBtn->move(m_nextBtn->x(), kLineHeight * count + 40);
    m_endBtn->move(m_endBtn->x(), kLineHeight * count + 40);
    // Set again at each step, so a changed language also reaches the buttons.
    m_nextBtn->setText(QString::fromStdString(tourTexts().text(1)));
    m_endBtn->setText(QString::fromStdString(tourTexts().text(2)));
    m_placement = mode;
    Place();
    // Pages made since the last step lie above the tour's controls.
    for (const QPointer<QFrame>& bar : m_bars)
        if (bar && !bar->isHidden())
            bar->raise();
    // Raised after the bars, so the text stays readable where they cross.
    m_textPanel->raise();
    m_textPanel->show();
}

// A second control stretches the frame: it then runs from the target's top left to the second
// control's bottom right.
void TDemoTour::frameControl(QWidget* target, QWidget* second)
{
    createControls();
    m_target = target;
    m_secondTarget = second;
    for (const QPointer<QFrame>& bar : m_bars) {
        if (!bar)
            continue;
        // The bars must be showing before Place, which leaves them alone while the top one is
        // hidden.
        bar->raise();
        bar->show();
    }
    Place();
}

void TDemoTour::hideFrame()
{
    for (const QPointer<QFrame>& bar : m_bars)
        if (bar)
            bar->hide();
}

// Works from the current geometry alone, so it can be called again after each change of size. The
// panel is placed first; the bars follow only when they are showing and have a target.
void TDemoTour::Place()
{
    if (!m_textPanel || !m_form)
        return;
    QWidget* client = m_form->clientArea();
    const int areaTop = m_form->PageControl()->geometry().top();
    const QRect content = frameSwitcher().bounds();
    // The usable height runs from the top of the page control to the lower edge of the content
    // area.
    const int height = content.top() + content.height() - areaTop;
    const int panel = m_textPanel->height();
    int offset = 0;
    // With a height of 600 and a panel of 200, the offset is 50 in the upper half, 200 for the
    // whole area and 350 in the lower half.
    switch (m_placement) {
    case UpperHalf:
        offset = (height / 2 - panel) / 2;
        break;
    case WholeArea:
        offset = (height - panel) / 2;
        break;
    default:
        offset = height / 2 + (height / 2 - panel) / 2;
        break;
    }
    // A panel taller than its space would start above the area: (300 - 400) / 2 is -50 and becomes
    // 0.
    offset = std::max(offset, 0);
    m_textPanel->move((client->width() - m_textPanel->width()) / 2, areaTop + offset);

    if (!m_target || !m_bars[0] || !m_bars[3] || m_bars[0]->isHidden())
        return;
    // mapTo needs the client area to be an ancestor of the target, however deeply the target is
    // nested.
    QPoint topLeft = m_target->mapTo(client, QPoint(0, 0));
    if (qobject_cast<QTabWidget*>(m_target.data()))
        topLeft.ry() -= kPageControlRaise;
    const QWidget* corner = m_secondTarget ? m_secondTarget.data() : m_target.data();
    const QPoint bottomRight = corner->mapTo(client, QPoint(corner->width(), corner->height()));
    const int x = topLeft.x();
    const int y = topLeft.y();
    // The bars lie outside the control with their inner edges touching it. A control 200 wide gets
    // top and bottom bars of 200 plus two bar sizes, which covers the corners.
    const int width = bottomRight.x() - x + 2 * kBarSize;
    const int barHeight = bottomRight.y() - y + 2 * kBarSize;
    m_bars[0]->setGeometry(x - kBarSize, y - kBarSize, width, kBarSize);
    m_bars[1]->setGeometry(x - kBarSize, y - kBarSize, kBarSize, barHeight);
    m_bars[2]->setGeometry(bottomRight.x(), y - kBarSize, kBarSize, barHeight);
    m_bars[3]->setGeometry(x - kBarSize, bottomRight.y(), width, kBarSize);
}

void TDemoTour::showPage(int page)
{
    // The tour shows its pages also where the View menu hides their tabs (cylinders are hidden at first).
    const auto& visible = pageCallbacks().tabVisible;
    // Asked before the page is shown, since showing it may change the answer. Each page is noted
    // once, and EndTour hides the noted tabs again.
    if (visible && !visible(page) && std::find(m_openedTabs.begin(), m_openedTabs.end(), page) == m_openedTabs.end())
        m_openedTabs.push_back(page);
    if (const auto& show = pageCallbacks().showPage)
        show(page, true);
}

// Gives nullptr when the window or the page does not exist yet, so callers have to check the
// result.
QWidget* TDemoTour::control(int page, const char* name) const
{
    QWidget* frame = m_form ? m_form->pageWidget(page) : nullptr;
    if (!frame)
        return nullptr;
    // The page's own controls come before like-named ones inside its linking frames.
    const QString objectName = QString::fromLatin1(name);
    if (auto* own = frame->findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly))
        return own;
    return frame->findChild<QWidget*>(objectName);
}

// Selects the first row of the page's record list as a click on it would, when no row is selected.
void TDemoTour::selectFirstIfNone(int page)
{
    QWidget* listing = control(page, "ListingFrame");
    auto* list = listing ? listing->findChild<QListWidget*>(QStringLiteral("ListBox")) : nullptr;
    if (!list || list->currentRow() >= 0 || list->count() == 0)
        return;
    list->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so handlers that wait for a click need the signal
    // sent by hand.
    emit list->itemClicked(list->item(0));
}

void TDemoTour::switchOnShowAllDoors()
{
    auto* check = qobject_cast<QAbstractButton*>(control(pgPersons, "ShowAllDoorsCheck"));
    if (!check)
        return;
    // A tour started again before it ended keeps the state from before its first run.
    if (!state().showAllDoors)
        state().showAllDoors = check->isChecked();
    if (check->isChecked())
        return;
    // A click also runs the handlers a user would trigger. A disabled button ignores it, and then
    // the state is set directly.
    check->click();
    if (!check->isChecked())
        check->setChecked(true);
    if (const auto& pump = pageCallbacks().pumpMessages)
        pump();
}

// Carries out the step m_step points to and moves on by one, so between calls m_step is the next
// step. The order matters: the page comes first because the actions look up its controls, then the
// actions, then the frame, and the text last so that its panel lies on top.
void TDemoTour::RunStep()
{
    // Reached only by a call after the last step, since that step leaves m_step one past the end
    // of the table.
    if (m_step > kLastStep) {
        EndTour();
        return;
    }
    const TStepRow& row = kSteps[m_step];
    if (row.page >= 0)
        showPage(row.page);
    switch (m_step) {
    case 0:
        createControls();
        if (m_nextBtn) {
            m_nextBtn->setEnabled(true);
            m_nextBtn->setDefault(true);
            m_endBtn->setDefault(false);
        }
        break;
    case 1:
        // The persons page is made while the keys page is showing, so a person can be selected
        // there before the tour arrives.
        if (const auto& create = pageCallbacks().createPageFrame)
            create(pgPersons);
        if (IHandoverWindows* handover = service<IHandoverWindows>())
            handover->CreateDemoData();
        selectFirstIfNone(pgPersons);
        break;
    case 3:
        selectFirstIfNone(pgKeys);
        break;
    case 8:
        switchOnShowAllDoors();
        break;
    case 10:
        selectFirstIfNone(pgDoors);
        break;
    case 11:
        selectFirstIfNone(pgCylinders);
        break;
    case kLastStep:
        // Tabs and check box are restored here already. EndTour also hides the panel, but showText
        // below shows it again for the closing text.
        EndTour();
        showDemoNotice();
        break;
    default:
        break;
    }
    // A row with neither a target nor hideFrame leaves the bars as they are: step 9 keeps the
    // frame of step 8.
    if (row.hideFrame)
        hideFrame();
    else if (row.target)
        frameControl(control(row.page, row.target), row.second ? control(row.page, row.second) : nullptr);
    showText(row.mode, stepTextNumber(m_step));
    // On the closing text only the end button is left to use, so it becomes the default and takes
    // the focus.
    if (m_step == kLastStep && m_nextBtn) {
        m_nextBtn->setDefault(false);
        m_nextBtn->setEnabled(false);
        m_endBtn->setDefault(true);
        m_endBtn->setFocus();
    } else if (m_nextBtn) {
        m_nextBtn->setFocus();
    }
    ++m_step;
}

// Can run twice, as it does when the end button follows the last step: the tab list and the
// remembered state are empty by then, so nothing is changed again.
void TDemoTour::EndTour()
{
    hideFrame();
    if (m_textPanel)
        m_textPanel->hide();
    if (const auto& setVisible = pageCallbacks().setTabVisible)
        for (const int page : m_openedTabs)
            setVisible(page, false);
    m_openedTabs.clear();
    std::optional<bool>& remembered = state().showAllDoors;
    // If the persons page is missing, the remembered state is kept for a later call.
    if (!remembered || !m_form || !m_form->pageWidget(pgPersons))
        return;
    if (auto* check = qobject_cast<QAbstractButton*>(control(pgPersons, "ShowAllDoorsCheck"));
        check && check->isChecked() != *remembered) {
        // Clicked first so the page's handlers run, with setChecked as the fallback, as when it
        // was switched on.
        check->click();
        if (check->isChecked() != *remembered)
            check->setChecked(*remembered);
    }
    remembered.reset();
}

void TDemoTour::EndBtnClick()
{
    EndTour();
    showDemoNotice();
}

// Called at the last step and by the end button. Once CheckDatabaseMode5 has answered true this
// tour does not call it again; after false it does.
void TDemoTour::showDemoNotice()
{
    if (!m_noticeShown)
        m_noticeShown = CheckDatabaseMode5();
}

// ---- entry points ----

void StartDemoTour()
{
    TTourState& s = state();
    if (!s.form || !loadTourLanguage())
        return;
    copyLanguages();
    // A tour that exists is reused with its controls; setting the step to 0 restarts it, even in
    // mid-run.
    if (!s.tour)
        s.tour = std::make_unique<TDemoTour>(*s.form);
    s.tour->setStep(0);
    s.tour->RunStep();
}

void EndDemoTour()
{
    if (TDemoTour* tour = state().tour.get())
        tour->EndTour();
}

void RelocateDemoTour()
{
    if (TDemoTour* tour = state().tour.get())
        tour->Place();
}

void DemoTourLanguageChanged()
{
    copyLanguages();
    TDemoTour* tour = state().tour.get();
    // Step 0 means that no step has run yet, so there is no text to renew.
    if (!tour || !tour->textPanel() || tour->textPanel()->isHidden() || tour->step() == 0)
        return;
    // m_step is already one ahead: with step 5 on screen it is 6, so it goes back to 5. RunStep
    // then repeats the step's actions as well as its text.
    tour->setStep(static_cast<std::uint8_t>(tour->step() - 1));
    tour->RunStep();
}

void InstallDemoTour(TClavoraForm& form)
{
    // An existing tour is bound to the window it was made for, so it is dropped before the new
    // window is entered.
    RemoveDemoTour();
    state().form = &form;
}

// Deletes the tour's controls and forgets the remembered check box state without restoring it;
// EndDemoTour has to come first when the page should get it back.
void RemoveDemoTour()
{
    TTourState& s = state();
    s.tour.reset();
    s.language.reset();
    s.showAllDoors.reset();
    s.form = nullptr;
}

// Is nullptr until the first successful StartDemoTour and again after RemoveDemoTour.
TDemoTour* demoTour()
{
    return state().tour.get();
}
