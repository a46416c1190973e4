// The handover page on the offscreen platform, driven through its widgets on the scenario database: the issue of
// the first scenario typed into the panel, a refused write access, the handovers started from holdings and by the
// kind buttons, receipts through a stand-in for the document output, and the minimum-stock warning.
#include "handover/ui/FrameTransferUnit.h"

#include "handover/FrameHistoryUnit.h"
#include "handover/TransferPanelTestSupport.h"

#include "platform/FileLock.h"
#include "foundation/WaitPanelUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/ShellWait.h"
#include "store/AccessProtectUnit.h"
#include "store/DataFileUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/MiniDBTexts.h"
#include "shell/Services.h"
#include "support/ReceiptPrintingStub.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace handovertest;

// An information frame that only notes that it was shown.
class TNoticeFrame : public IInfoFrame
{
public:
    explicit TNoticeFrame(std::function<void()> shown) : m_shown(std::move(shown)) {}
    void ShowInfoFrame(const std::string&) override { m_shown(); }

private:
    std::function<void()> m_shown;
};

class FakePrinting : public TReceiptPrintingStub
{
public:
    bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done) override
    {
        receipt = std::move(holding);
        receiptList = std::move(done);
        return true;
    }
    void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                bool allHeldItems) override
    {
        overviewHolder = holder;
        overviewList = std::move(done);
        overviewAllHeld = allHeldItems;
    }
    std::unique_ptr<TOwnerInfo> receipt;
    std::unique_ptr<TDoneTransfersList> receiptList;
    std::int64_t overviewHolder = 0;
    std::unique_ptr<TDoneTransfersList> overviewList;
    bool overviewAllHeld = false;
};

class FrameTransferTest : public TransferPanelFixture
{
protected:
    void SetUp() override
    {
        TransferPanelFixture::SetUp();
        pageCallbacks().tabVisible = [](int) { return true; };
        pageCallbacks().createPageFrame = [](int) {};
        shellSession().PreviousPage = pgPersons;
        current = pgPersons;
        view = std::make_unique<TFrameTransfer>(nullptr);
        view->resize(900, 560);
        view->show();
        SetPageFrame(pgTransfer, view.get());
    }
    void TearDown() override
    {
        SetPageFrame(pgTransfer, nullptr);
        view.reset();
        shellContext().belowMinimumStock = nullptr;
        TransferPanelFixture::TearDown();
    }

    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll(); // typing replaces the selection
        QTest::keyClicks(edit, text);
        emit edit->editingFinished(); // leaving the field
    }
    // The issue of the first scenario: 2 of K from C to P on "10.02.2025 10:15", deadline "01.03.2025", "Umzug".
    void startAndTypeIssue()
    {
        TItemList keys;
        (void)keys.add(K);
        ASSERT_TRUE(view->startTransfer(tmIssue, P, C, {}, {}, {}, 0, &keys, {}, {}));
        type(view->TransferDateEd, QStringLiteral("10.02.2025 10:15"));
        type(view->TransferLimitEd, QStringLiteral("01.03.2025"));
        type(view->TransferRemEd, QStringLiteral("Umzug"));
        type(view->TransferAdjustQuantityEd, QStringLiteral("2"));
    }
    std::unique_ptr<TOwnerInfo> holdingOf(std::int32_t holderType)
    {
        auto holdings = LoadHoldersOf(K, 0, true);
        for (const auto& h : *holdings)
            if (h->holderType == holderType)
                return h->Clone();
        return nullptr;
    }
    int notices(const std::string& part) const
    {
        int n = 0;
        for (const auto& r : dialogs.requests())
            n += r.text.find(part) != std::string::npos;
        return n;
    }

    std::unique_ptr<TFrameTransfer> view;
};

class IssueOnThePageTest : public FrameTransferTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(IssueOnThePageTest, WritesTheIssueStoresTheReceiptTypeAndReturnsToThePreviousPage)
{
    const bool sigPad = GetParam();
    SigPadEnabled = sigPad;
    startAndTypeIssue();
    EXPECT_EQ(current, pgTransfer);
    EXPECT_EQ(view->PrintCheck->isChecked(), !sigPad);
    EXPECT_EQ(view->getSignatureCheck->isChecked(), sigPad);
    EXPECT_EQ(view->getSignatureCheck->isVisible(), sigPad);
    EXPECT_EQ(view->TransferNewQuantityEd->text(), "1");
    EXPECT_EQ(view->TransferLimitEd->text(), QString::fromStdString(gPackedDateToText(packDate(2025, 3, 1))));
    std::vector<std::pair<std::int32_t, std::int32_t>> cleared;
    history::setHistoryClearHook([&](std::int32_t a, std::int32_t b) { cleared.emplace_back(a, b); });
    view->TransferApplyBtn->click();
    history::setHistoryClearHook(nullptr);
    // The history page lets go of lines of the key or the clerk, and of the destination or the source.
    EXPECT_EQ(cleared, (std::vector<std::pair<std::int32_t, std::int32_t>>{{K, U}, {P, C}}));

    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    const TOwnerInfo* h = holdings->at(0);
    EXPECT_EQ(h->quantity, "2");
    EXPECT_EQ(h->date, "2025-02-10");
    EXPECT_EQ(h->deadline, "2025-03-01");
    EXPECT_EQ(h->remark, "Umzug");
    EXPECT_EQ(h->cabinetId, C);
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "1");
    EXPECT_EQ(other->getIniValue(U, "ReceiptType"), sigPad ? "4" : "1");
    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Trans2");
    EXPECT_EQ(items["d"], "2025-02-10" + kNbsp + "10:15");
    EXPECT_EQ(items["r"], "Umzug");

    // The panel is idle again, K is shown on the keys page, and the user is back where he came from.
    EXPECT_EQ(view->panel().Order->Kind, tmNone);
    EXPECT_FALSE(view->TransferGroupBox->isEnabled());
    EXPECT_TRUE(view->TransferDateEd->text().isEmpty());
    EXPECT_TRUE(view->IssueBtn->isVisible());
    EXPECT_NE(std::find(keysPage.shown.begin(), keysPage.shown.end(), K), keysPage.shown.end());
    EXPECT_EQ(current, pgPersons);
    EXPECT_EQ(limitsPage.fills, 1) << "the deadlines page is filled again";
    // Without document output one notice says that receipts are not available yet.
    EXPECT_EQ(notices("not available yet") + notices("noch nicht verf"), sigPad ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(SigPad, IssueOnThePageTest, ::testing::Bool());

// Typed as a clerk types, with the keyboard alone: the date, Tab, the deadline, Tab, the remark with its blanks,
// Tab, the quantity. Tab goes field to field in reading order, past the fields that take no typing and never onto
// a stepper's arrows, so no key typed into one field changes another; the Up key in the deadline steps the deadline
// alone. The holding keeps what was typed.
TEST_F(FrameTransferTest, TypedFieldToFieldTheHoldingKeepsWhatWasTyped)
{
    TItemList keys;
    (void)keys.add(K);
    ASSERT_TRUE(view->startTransfer(tmIssue, P, C, {}, {}, {}, 0, &keys, {}, {}));
    const auto focused = [this] { return view->focusWidget(); };
    const auto name = [&focused] { return focused() ? focused()->objectName().toStdString() : std::string(); };
    std::vector<std::string> afterTabs;
    const auto tab = [&] {
        QTest::keyClick(focused(), Qt::Key_Tab);
        afterTabs.push_back(name());
    };
    const auto typeHere = [&focused](const char* text) {
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier); // typing replaces what the field shows
        QTest::keyClicks(focused(), QString::fromUtf8(text));
    };
    view->TransferDateEd->setFocus();
    typeHere("10.02.2025");
    tab();
    typeHere("28.02.2025");
    QTest::keyClick(focused(), Qt::Key_Up);
    tab();
    typeHere("Rem am Tor");
    tab();
    typeHere("2");
    tab();
    EXPECT_EQ(afterTabs,
              (std::vector<std::string>{"TransferLimitEd", "TransferRemEd", "TransferAdjustQuantityEd", "PrintCheck"}));
    EXPECT_EQ(view->TransferDateEd->text(), "10.02.2025");
    view->TransferApplyBtn->click();

    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    const TOwnerInfo* h = holdings->at(0);
    EXPECT_EQ(h->date, "2025-02-10");
    EXPECT_EQ(h->deadline, "2025-03-01");
    EXPECT_EQ(h->remark, "Rem am Tor");
    EXPECT_EQ(h->quantity, "2");
}

// The owner choices show the panel's entries, in its order with its ids, and the entry chosen: for an issue every
// person, for the return from a holder the same. Showing the panel again with the same entries leaves the list as it
// is; a person renamed meanwhile and a return after the issue show as the panel has them.
TEST_F(FrameTransferTest, TheOwnerChoicesShowThePanelsEntriesAndWhatChanged)
{
    const auto sameAsPanel = [this](QComboBox* combo, const TPanelCombo& panel) {
        ASSERT_EQ(combo->count(), static_cast<int>(panel.Entries.size()));
        for (int i = 0; i < combo->count(); ++i) {
            EXPECT_EQ(combo->itemText(i).toStdString(), panel.Entries[static_cast<std::size_t>(i)].Text);
            EXPECT_EQ(combo->itemData(i).toLongLong(), panel.Entries[static_cast<std::size_t>(i)].Id);
        }
        EXPECT_EQ(combo->currentIndex(), panel.Selected);
    };
    startAndTypeIssue();
    const TTransferPanel& panel = view->panel();
    ASSERT_GE(panel.TransferNewOwnerEd.Entries.size(), 3u) << "none and the persons";
    sameAsPanel(view->TransferNewOwnerEd, panel.TransferNewOwnerEd);
    sameAsPanel(view->TransferOldOwnerEd, panel.TransferOldOwnerEd);
    EXPECT_EQ(view->TransferNewOwnerEd->currentData().toLongLong(), P);

    QSignalSpy resets(view->TransferNewOwnerEd->model(), &QAbstractItemModel::modelReset);
    view->RefreshNewOwnerCombo();
    EXPECT_EQ(resets.count(), 0) << "the same persons are not handed over again";
    db.setField(P2, "n", "P2 neu");
    db.flushCacheAndSaveDB();
    view->RefreshNewOwnerCombo();
    EXPECT_EQ(resets.count(), 1);
    sameAsPanel(view->TransferNewOwnerEd, panel.TransferNewOwnerEd);
    EXPECT_NE(view->TransferNewOwnerEd->findText(QStringLiteral("P2 neu")), -1);

    view->PrintCheck->setChecked(false);
    view->BestandCheck->setChecked(false);
    view->TransferApplyBtn->click();
    ASSERT_EQ(LoadHoldersOf(K, P, false)->count(), 1);
    EXPECT_EQ(view->TransferNewOwnerEd->count(), 0) << "an idle panel offers nothing";
    const auto holding = LoadHoldersOf(K, P, false);
    TItemList keys;
    (void)keys.add(K);
    ASSERT_TRUE(view->startTransfer(tmReturn, P, C, holding->at(0)->date, {}, {}, 2, &keys, {}, holding->at(0)->guid));
    sameAsPanel(view->TransferOldOwnerEd, panel.TransferOldOwnerEd);
    EXPECT_EQ(view->TransferOldOwnerEd->currentData().toLongLong(), P);
    view->TransferApplyBtn->click();
    EXPECT_EQ(LoadHoldersOf(K, P, false)->count(), 0);
}

// The key field's label is the word for one key in the language shown, when the page is made and after each switch:
// an English station read "Keys" (the German word read as its plural).
TEST_F(FrameTransferTest, TheKeyFieldIsLabelledWithTheWordForOneKeyInEitherLanguage)
{
    LanguageScope shipped(lngEnglish, true);
    TFrameTransfer page(nullptr);
    EXPECT_EQ(page.KeyLabel->text().toStdString(), "Key");
    const std::pair<TLngId, const char*> switches[] = {{lngGerman, "Schl\xC3\xBCssel"}, {lngEnglish, "Key"}};
    for (const auto& [language, word] : switches) {
        shipped.env().switchLanguage(language, language);
        page.applyLanguage();
        EXPECT_EQ(page.KeyLabel->text().toStdString(), word) << int(language);
    }
}

TEST_F(FrameTransferTest, ARefusedWriteAccessLeavesThePanelFilledAndApplicable)
{
    startAndTypeIssue();
    const std::string before = snapshot();
    {
        FileLock other; // another workstation holds the write access
        ASSERT_EQ(other.acquire(db.writeAccess()->lockFilePath()), LockOutcome::Acquired);
        view->TransferApplyBtn->click();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dialogs.last().text, MiniDBText(15)) << "asked whether to wait on, closed without Try again";
    EXPECT_EQ(view->panel().Order->Kind, tmIssue);
    EXPECT_TRUE(view->TransferGroupBox->isEnabled());
    EXPECT_TRUE(view->TransferApplyBtn->isEnabled());
    EXPECT_EQ(view->TransferRemEd->text(), "Umzug");
    EXPECT_EQ(view->TransferAdjustQuantityEd->text(), "2");

    view->TransferApplyBtn->click();
    EXPECT_EQ(view->panel().Order->Kind, tmNone);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
}

// On the demo client the notice that nothing is saved closes a handover: the page's wait panel is gone by then, not
// left over the notice.
TEST_F(FrameTransferTest, TheDemoNoticeAfterAHandoverHasNoWaitPanelOverIt)
{
    struct TPanel : IWaitPanel {
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int) override {}
        bool cancelled() const override { return false; }
    };
    int panels = 0;
    setWaitPanelFactory([&panels](const std::string&, const std::string&) {
        ++panels;
        return std::make_unique<TPanel>();
    });
    bool noticed = false;
    bool panelUp = false;
    TNoticeFrame notices([&] {
        noticed = true;
        panelUp = WaitPanel != nullptr;
    });
    TScopedService<IInfoFrame> installed(&notices);
    startAndTypeIssue();
    view->PrintCheck->setChecked(false); // a receipt's own wait would take the page's panel down
    view->BestandCheck->setChecked(false);
    db.setLoadState(5);
    view->TransferApplyBtn->click();
    setWaitPanelFactory({});
    EXPECT_GT(panels, 0);
    EXPECT_TRUE(noticed);
    EXPECT_FALSE(panelUp);
}

// "Sachbearbeiter" shows the logged-in user as the receipt names the clerk (the name on printouts, else the login
// name) and takes no typing; without user management it stays empty.
TEST_F(FrameTransferTest, TheClerkFieldShowsTheLoggedInUserReadOnly)
{
    struct Case {
        std::int32_t id;
        const char* name;
        const char* nameOnPrintouts;
        const char* shown;
    };
    for (const Case& c :
         {Case{U, "anna", "", "anna"}, Case{U, "anna", "Anna Meier", "Anna Meier"}, Case{0, "", "", ""}}) {
        storeSession().LoggedInUserId = c.id;
        storeSession().LoggedInUserName = c.name;
        if (c.id != 0)
            db.setField(c.id, "nice", c.nameOnPrintouts);
        startAndTypeIssue();
        EXPECT_EQ(view->TransferUserEd->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(view->TransferUserEd->text().toStdString(), UserNice()) << "as the receipt prints it";
        EXPECT_TRUE(view->TransferUserEd->isReadOnly());
        type(view->TransferUserEd, QStringLiteral("Bert"));
        EXPECT_EQ(view->TransferUserEd->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(view->panel().Order->Clerk, c.id);
        dialogs.answer(mrYes); // give the handover up
        view->TransferCancelBtn->click();
        ASSERT_EQ(view->panel().Order->Kind, tmNone) << c.name;
    }
}

// The quantity row names the stock before the change, left of its field: "Bestand 1 - 1 neu 1".
TEST_F(FrameTransferTest, TheQuantityRowNamesTheStockBefore)
{
    const QLabel* named = nullptr;
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (label->buddy() == view->TransferOldQuantityEd)
            named = label;
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(), QStringLiteral("Bestand"));
    view->show();
    EXPECT_LT(named->geometry().right(), view->TransferOldQuantityEd->x());
}

TEST_F(FrameTransferTest, AnInvalidDateBlocksTheApplyWithTheHint)
{
    startAndTypeIssue();
    type(view->TransferDateEd, QStringLiteral("10.02.2025 25:00"));
    const std::string before = snapshot();
    view->TransferApplyBtn->click();
    EXPECT_EQ(dialogs.last().text, numberedText(230));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(view->panel().Order->Kind, tmIssue);
}

TEST_F(FrameTransferTest, HandoversFromHoldingsAndKindButtonsApplyTheirEffects)
{
    FakePrinting printing;
    installService<IReceiptPrinting>(&printing);
    viewState().setCurrentKeyId(K); // the keys page shows K and starts from its holdings
    // Two returns started from holdings: the memorised returns grow, the overview goes to the returning person.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(issueDirect(K, {kEndpointPerson, P}));
        const auto holding = holdingOf(kEndpointPerson);
        ASSERT_TRUE(holding);
        ASSERT_TRUE(StartTransferAction(tmReturn, holding.get()))
            << (dialogs.requests().empty() ? std::string() : dialogs.last().text);
        EXPECT_EQ(view->TransferOldOwnerEd->currentData().toLongLong(), P);
        view->PrintCheck->setChecked(false);
        view->BestandCheck->setChecked(true);
        view->TransferApplyBtn->click();
        EXPECT_EQ(view->panel().Order->Kind, tmNone);
        EXPECT_EQ(handoverSession().memorisedReturns().count(), round);
        EXPECT_EQ(printing.overviewHolder, P);
        ASSERT_TRUE(printing.overviewList);
        EXPECT_EQ(printing.overviewList->count(), 1);
        EXPECT_FALSE(printing.overviewAllHeld) << "the protocol lists the done returns";
    }
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");

    // Lost and found of a holding.
    ASSERT_TRUE(issueDirect(K, {kEndpointPerson, P}));
    auto holding = holdingOf(kEndpointPerson);
    ASSERT_TRUE(StartTransferAction(tmLost, holding.get()));
    view->TransferApplyBtn->click();
    EXPECT_EQ(view->panel().Order->Kind, tmNone);
    ASSERT_TRUE(holdingOf(kEndpointLost));
    EXPECT_FALSE(holdingOf(kEndpointPerson));
    EXPECT_EQ(reopened()->getField(K, "cnt"), "2");
    holding = holdingOf(kEndpointLost);
    ASSERT_TRUE(StartTransferAction(tmFound, holding.get()));
    EXPECT_EQ(view->TransferNewOwnerEd->currentData().toLongLong(), C) << "the one cabinet of K";
    view->TransferApplyBtn->click();
    EXPECT_FALSE(holdingOf(kEndpointLost));
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");

    // Damage and order from the kind buttons, for the key shown on the keys page.
    view->DamagedBtn->click();
    EXPECT_EQ(view->panel().Order->Kind, tmDamaged);
    view->TransferApplyBtn->click();
    EXPECT_EQ(reopened()->getField(K, "cnt"), "2");
    view->OrderBtn->click();
    EXPECT_EQ(view->panel().Order->Kind, tmOrder);
    type(view->TransferAdjustQuantityEd, QStringLiteral("3"));
    view->TransferApplyBtn->click();
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "5");
    EXPECT_EQ(other->getField(K, "total"), "8");
    EXPECT_EQ(other->getLinkAttr(K, C, "tl"), "7");
}

TEST_F(FrameTransferTest, TheReceiptDescribesTheTransferAndItsHolder)
{
    FakePrinting printing;
    installService<IReceiptPrinting>(&printing);
    startAndTypeIssue();
    type(view->TransferKeyEmbossCombo, QStringLiteral("A7"));
    view->TransferApplyBtn->click();
    ASSERT_TRUE(printing.receipt);
    EXPECT_EQ(printing.receipt->item, K);
    EXPECT_EQ(printing.receipt->holderId, P);
    EXPECT_EQ(printing.receipt->action, tmIssue);
    EXPECT_EQ(printing.receipt->cabinetId, C);
    EXPECT_EQ(printing.receipt->quantity, "2");
    EXPECT_EQ(printing.receipt->date, "2025-02-10");
    EXPECT_EQ(printing.receipt->deadline, "2025-03-01");
    EXPECT_EQ(printing.receipt->remark, "Umzug");
    EXPECT_EQ(printing.receipt->copyId, "A7");
    ASSERT_TRUE(printing.receiptList);
    EXPECT_EQ(printing.receiptList->count(), 1);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(FrameTransferTest, KeysBelowTheirMinimumAreNamedAfterTheApply)
{
    shellSession().MinStockWarning = true;
    shellContext().belowMinimumStock = [this](std::int32_t id) { return id == K; };
    startAndTypeIssue();
    view->PrintCheck->setChecked(false);
    view->TransferApplyBtn->click();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    EXPECT_NE(dialogs.last().text.find("\rK"), std::string::npos) << dialogs.last().text;
}

} // namespace
