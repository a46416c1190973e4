/*
 * Lays out the key-groups page and wires its widgets to a TFrameGroups object, which the base
 * class owns and this class reaches through the reference Groups. The constructor builds the
 * controls and connections; SetupGroupsFrame then registers the filter combo, sets up the logic
 * and puts in the texts. State flows back to the screen in applyPageLook, while a press on a
 * linking button goes through linkEdit, which collects the typed input before the logic acts on
 * it. InstallGroupsPage registers the page and provides a clipboard reader if none is set yet.
 */
#include "frames/ui/FrameGroupsView.h"

#include "foundation/SLUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "frames/ui/LinkingFrameView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/PageFrames.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{

// Adapts Qt's clipboard to IClipboardText, so that users of that interface need not know
// QClipboard.
class TSystemClipboard : public IClipboardText
{
public:
    std::optional<std::string> text() override
    {
        const QClipboard* clipboard = QApplication::clipboard();
        // Content without a text form, such as a copied picture, gives nullopt, which callers can
        // tell apart from an empty text.
        if (!clipboard || !clipboard->mimeData() || !clipboard->mimeData()->hasText())
            return std::nullopt;
        return clipboard->text().toStdString();
    }
};

} // namespace

void InstallGroupsPage()
{
    // Static, because the pointer passed on below must stay valid after this function returns.
    static TSystemClipboard clipboard;
    // A source that is already set stays in place, so a second call does not replace it.
    if (!clipboardSource())
        setClipboardSource(&clipboard);
    registerMotherPage(pgGroups, &TFrameGroupsView::SetupGroupsFrame);
}

// The logic object is made for the base, which is constructed before the member Groups; only then
// can ownLogic return a reference to it.
TFrameGroupsView::TFrameGroupsView(QWidget* owner)
    : TFrameMotherView(owner, std::make_unique<TFrameGroups>()), Groups(ownLogic<TFrameGroups>())
{
    setObjectName(QStringLiteral("FrameGroups"));
    ListingFrame->Configure(kKindGroup, 0, 0, 0);

    auto* grid = new QGridLayout(EdPanel);
    NameLabel = greyLabel(EdPanel, "NameLabel");
    NameEd = new QLineEdit(EdPanel);
    NameEd->setObjectName(QStringLiteral("NameEd"));
    KeySystemLabel = greyLabel(EdPanel, "KeySystemLabel");
    KeysystemCombo = new QComboBox(EdPanel);
    KeysystemCombo->setObjectName(QStringLiteral("KeysystemCombo"));
    RemLabel = greyLabel(EdPanel, "RemLabel");
    RemMemo = new QPlainTextEdit(EdPanel);
    RemMemo->setObjectName(QStringLiteral("RemMemo"));
    RemMemo->setFixedHeight(69);
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(NameEd, 0, 1);
    grid->addWidget(KeySystemLabel, 1, 0);
    grid->addWidget(KeysystemCombo, 1, 1);
    grid->addWidget(RemLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(RemMemo, 2, 1);
    grid->setColumnStretch(1, 1);
    // This class overrides neither collectPageValues nor applyPageValues, so a further input needs
    // its own binding here or those overrides.
    bindInput("n", NameEd);
    bindInput("ks", KeysystemCombo);
    bindInput("r", RemMemo);

    LinkPageControl = new QTabWidget(this);
    LinkPageControl->setObjectName(QStringLiteral("LinkPageControl"));
    LinkSubgroupsFrame = addLinkSheet(LinkPageControl, LinkSubgroupsSheet, "LinkSubgroupsSheet", "LinkSubgroupsFrame");
    LinkCylsFrame = addLinkSheet(LinkPageControl, LinkCylsSheet, "LinkCylsSheet", "LinkCylsFrame");
    rightColumn()->addWidget(LinkPageControl, 1);
    KeysPageControl = new QTabWidget(this);
    KeysPageControl->setObjectName(QStringLiteral("KeysPageControl"));
    LinkKeysFrame = addLinkSheet(KeysPageControl, LinkKeysSheet, "LinkKeysSheet", "LinkKeysFrame");
    leftColumn()->addWidget(KeysPageControl, 1);

    // The tab numbers must follow the order of the addLinkSheet calls: subgroups 0, cylinders 1.
    // The keys frame sits in a tab widget of its own and therefore starts at 0 again.
    LinkSubgroupsFrame->setModel(&Groups.LinkSubgroupsFrame);
    LinkSubgroupsFrame->setTab(LinkPageControl, 0);
    LinkCylsFrame->setModel(&Groups.LinkCylsFrame);
    LinkCylsFrame->setTab(LinkPageControl, 1);
    LinkKeysFrame->setModel(&Groups.LinkKeysFrame);
    LinkKeysFrame->setTab(KeysPageControl, 0);

    // The subgroups' button starts link editing when it gets the focus, by a
    // click or by the Tab key.
    LinkSubgroupsFrame->EdBtn->installEventFilter(this);
    connect(LinkCylsFrame->EdBtn, &QPushButton::clicked, this, [this] { linkEdit(Groups.LinkCylsFrame); });
    connect(LinkKeysFrame->EdBtn, &QPushButton::clicked, this, [this] { linkEdit(Groups.LinkKeysFrame); });
    // Keeps the logic's sheet number in step with the user's choice; applyPageLook compares the
    // same two values in the other direction.
    connect(LinkPageControl, &QTabWidget::currentChanged, this, [this](int index) { Groups.ActiveSheet = index; });
    // Holds only until applyLanguage puts text 17 in its place.
    NameEd->setToolTip(QString::fromUtf8("Bezeichnung"));
}

TFrameGroupsView::~TFrameGroupsView() = default;

void TFrameGroupsView::SetupGroupsFrame()
{
    lngRegisterForm(this, lngGerman);
    ListingFrame->SeekCombo->setVisible(true);
    ListingFrame->SysCombo->setVisible(true);
    ListingFrame->InSysLabel->setVisible(true);
    RegisterPageCombo(pgGroups, TPageCombo::KeySystemFilter, ListingFrame->SysCombo);
    setUpKeySystemCombo(pgGroups, KeysystemCombo);
    LinkPageControl->setCurrentIndex(0);
    // The logic is set up before applyLanguage, which calls into it at once.
    Groups.SetupGroupsFrame();
    applyLanguage();
    ListingFrame->FrameResize();
}

void TFrameGroupsView::applyLanguage()
{
    Groups.ApplyLanguage();
    ListingFrame->CaptionLabel->setText(QString::fromStdString(FrameGroupsText(5)));
    ListingFrame->SetSeekHintText();
    NameLabel->setText(QString::fromStdString(" " + FrameGroupsText(14)));
    KeySystemLabel->setText(QString::fromStdString(" " + FrameGroupsText(15)));
    RemLabel->setText(QString::fromStdString(" " + FrameGroupsText(16)));
    NameEd->setToolTip(QString::fromStdString(FrameGroupsText(17)));
    LinkSubgroupsFrame->setTitle(QString::fromStdString(FrameGroupsText(6)));
    LinkSubgroupsFrame->setToolTip(QString::fromStdString(FrameGroupsText(7)));
    LinkSubgroupsFrame->setGotoTexts(QString::fromStdString(FrameGroupsText(18)),
                                     QString::fromStdString(FrameGroupsText(21)));
    LinkCylsFrame->setTitle(QString::fromStdString(FrameGroupsText(8)));
    LinkCylsFrame->setToolTip(QString::fromStdString(FrameGroupsText(9)));
    LinkCylsFrame->setGotoTexts(QString::fromStdString(FrameGroupsText(19)),
                                QString::fromStdString(FrameGroupsText(22)));
    LinkKeysFrame->setTitle(QString::fromStdString(FrameGroupsText(10)));
    LinkKeysFrame->setToolTip(QString::fromStdString(FrameGroupsText(11)));
    LinkKeysFrame->setGotoTexts(QString::fromStdString(FrameGroupsText(20)),
                                QString::fromStdString(FrameGroupsText(23)));
    // The linking frames are applied after their titles and goto texts have been set and after
    // Groups.ApplyLanguage has run.
    LinkSubgroupsFrame->apply();
    LinkCylsFrame->apply();
    LinkKeysFrame->apply();
    ListingFrame->LayoutSeekRow();
}

void TFrameGroupsView::applyPageLook()
{
    // Nothing can be updated before the constructor has made the combo.
    if (!KeysystemCombo)
        return;
    // Edit mode alone is not enough: the logic can keep the locking system fixed during an edit
    // through KeySystemEnabled.
    KeysystemCombo->setEnabled(Groups.EditState != esView && Groups.KeySystemEnabled);
    // Setting the index emits currentChanged, which writes the same number back to ActiveSheet, so
    // the two settle at once.
    if (LinkPageControl->currentIndex() != Groups.ActiveSheet)
        LinkPageControl->setCurrentIndex(Groups.ActiveSheet);
}

void TFrameGroupsView::linkEdit(TLinkingFrame& frame)
{
    // Typed input must reach the logic before link editing starts, or the logic would work with
    // the values from before the typing.
    collectValues();
    (void)Groups.LinkEdBtnClick(frame);
}

bool TFrameGroupsView::eventFilter(QObject* watched, QEvent* event)
{
    if (LinkSubgroupsFrame && watched == LinkSubgroupsFrame->EdBtn && event->type() == QEvent::FocusIn) {
        linkEdit(Groups.LinkSubgroupsFrame);
        // The event is not consumed, so the button still handles its focus change itself.
        return false;
    }
    return TFrameMotherView::eventFilter(watched, event);
}
