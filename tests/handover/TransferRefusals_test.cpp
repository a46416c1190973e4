// Orders that must not run leave the database file and the history log byte for byte as they were, release what
// they took, and say why; among them the two faults mended here: taking from a holding that is gone or too small,
// and handing over a key deleted meanwhile.
#include "StationTestSupport.h"
#include "TransferFixture.h"

#include "foundation/LngUnit.h"
#include "handover/TransferTexts.h"
#include "store/AccessProtectUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace
{

using namespace handovertest;

// The file bytes an order must not change.
struct Snapshot {
    std::string data;
    std::string log;
    bool operator==(const Snapshot&) const = default;
};

class RefusalTest : public TransferFixture
{
protected:
    Snapshot snapshot()
    {
        Snapshot s;
        s.data = testsupport::readFileBytes(dataFile());
        if (std::filesystem::exists(logFile(2025)))
            s.log = testsupport::readFileBytes(logFile(2025));
        return s;
    }
    std::string lockFileText() { return testsupport::readFileBytes(dataFile() + ".wpi"); }
};

enum class Other { Nobody, HoldsRecordOfP, HoldsWriteAccess };

struct TransferRefusalCase {
    const char* name;
    Other other;
    std::int32_t kind;
};

class RefusalTableTest : public RefusalTest, public ::testing::WithParamInterface<TransferRefusalCase>
{
};

TEST_P(RefusalTableTest, NothingChangesAndTheReasonIsShown)
{
    const TransferRefusalCase& c = GetParam();
    (void)issueTwoToP(); // the log exists and holds a line
    std::optional<Station> bert;
    if (c.other != Other::Nobody) {
        bert.emplace(dataFile(), "bert", "pc2");
        ASSERT_EQ(bert->send("open"), "open 1");
        ASSERT_EQ(bert->send("begin"), "begin 1");
        if (c.other == Other::HoldsRecordOfP) {
            ASSERT_EQ(bert->send("lock " + std::to_string(P)), "lock 1");
            ASSERT_EQ(bert->send("end"), "end");
        }
    }
    const Snapshot before = snapshot();
    const std::size_t shown = errors().size();

    auto o = order(c.kind, K, {kEndpointStock, C}, {kEndpointPerson, P});
    EXPECT_FALSE(ExecuteTransferOrder(o.get()));
    EXPECT_FALSE(o->Executed);
    EXPECT_EQ(o->NewHoldingGuid, "");
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.hasWriteAccess());

    const auto shownNow = errors();
    ASSERT_EQ(shownNow.size(), shown + 1);
    const std::string& message = shownNow.back();
    switch (c.other) {
    case Other::HoldsRecordOfP:
        EXPECT_NE(message.find("bert@pc2"), std::string::npos) << message;
        EXPECT_EQ(lockFileText(), "bert@pc2=" + std::to_string(P) + "\r\n") << "ours released, bert's kept";
        break;
    case Other::HoldsWriteAccess:
        EXPECT_EQ(message, MiniDBText(15)) << "the question went unanswered: nothing saved";
        break;
    case Other::Nobody: {
        std::string expected = CoreText(33);
        lngReplacePlaceholder(expected, "%1", c.kind == 0 ? "2" : "3");
        EXPECT_EQ(message, expected);
        EXPECT_EQ(lockFileText().find("anna@pc1"), std::string::npos) << "locks released";
        break;
    }
    }
    if (bert) {
        EXPECT_EQ(bert->send("quit"), "bye");
    }
}

const TransferRefusalCase kRefusals[] = {
    {"RecordOfTheReceiverLockedElsewhere", Other::HoldsRecordOfP, tmIssue},
    {"WriteAccessHeldByAnotherProcess", Other::HoldsWriteAccess, tmIssue},
    {"KindZero", Other::Nobody, 0},
    {"KindNine", Other::Nobody, 9},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTableTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Answers the question of a refused write access (the box with "Try again") through onQuestion; every other box goes
// on to the test's scripted host.
class WriteAccessQuestions : public IDialogHost
{
public:
    WriteAccessQuestions(IDialogHost& rest, std::function<int()> onQuestion)
        : m_rest(rest), m_onQuestion(std::move(onQuestion)), m_scoped(this)
    {
    }
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        if (request.buttons.empty() || request.buttons.front().modalResult != mrRetry)
            return m_rest.execute(request);
        texts.push_back(request.text);
        return {m_onQuestion(), {}, false};
    }
    std::vector<std::string> texts;

private:
    IDialogHost& m_rest;
    std::function<int()> m_onQuestion;
    TScopedDialogHost m_scoped;
};

// Before, a clerk kept out by another workstation's save longer than the wait got "Cannot write file" with the lock
// file's path, in English with OK only, box after box, and could not tell whether the handover was saved. Now the
// clerk is asked, with the workstation that saves named; Cancel leaves the handover unsaved and says so, and Try
// again, once the other save has ended, saves it.
TEST_F(RefusalTest, AClerkKeptOutOfTheWriteAccessIsAskedAndMayCancelOrTryAgain)
{
    (void)issueTwoToP();
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(P2)), "lock 1"); // the record bert saves
    const Snapshot before = snapshot();
    const std::size_t shown = errors().size();
    {
        WriteAccessQuestions questions(ui.dialogs(), [] { return mrCancel; });
        auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        EXPECT_FALSE(ExecuteTransferOrder(o.get()));
        EXPECT_FALSE(o->Executed);
        EXPECT_EQ(snapshot(), before);
        ASSERT_EQ(questions.texts.size(), 1u) << "asked once for the whole handover";
        EXPECT_EQ(questions.texts[0], MiniDBTextParam(13, "bert@pc2") + "\r" + MiniDBText(14));
        EXPECT_EQ(errors().size(), shown + 1);
        EXPECT_EQ(errors().back(), MiniDBText(15)) << "nothing was saved";
        EXPECT_TRUE(ui.plainMessages.empty());
    }
    ForgetWriteAccessWaitGivenUp(); // the clerk's next action
    {
        WriteAccessQuestions questions(ui.dialogs(), [&bert, this] {
            EXPECT_EQ(bert.send("unlock " + std::to_string(P2)), "unlock");
            EXPECT_EQ(bert.send("end"), "end");
            return mrRetry;
        });
        auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        EXPECT_TRUE(o->Executed);
        EXPECT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(reopened()->getField(K, "cnt"), "0");
        EXPECT_FALSE(db.hasWriteAccess());
    }
    EXPECT_EQ(bert.send("quit"), "bye");
}

// The second station of the crash test while this workstation holds the write access: its refusals come as
// message lines apart from their answers, so that every answer stays with its command, and what it still holds is
// asked of its lock object (the file, read by another process without the write access, may be caught in the middle
// of a rewrite). A release refused meanwhile leaves the lock held; only a release that wrote the file frees it.
TEST_F(RefusalTest, TheSecondStationAnswersInStepAndTellsWhetherItsReleaseWasWritten)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_EQ(bert.send("begin"), "begin 0");
    EXPECT_FALSE(bert.messages.empty()) << "the refusal is shown";
    EXPECT_EQ(bert.send("end"), "end");
    db.endWriteAccess(ticket);
    ASSERT_EQ(bert.send("lock " + std::to_string(P2)), "lock 1");
    EXPECT_EQ(bert.send("holds " + std::to_string(P2)), "holds 1");
    EXPECT_EQ(bert.send("holds " + std::to_string(P)), "holds 0");
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_EQ(bert.send("unlock " + std::to_string(P2)), "unlock");
    EXPECT_EQ(bert.send("holds " + std::to_string(P2)), "holds 1") << "the release met the write access taken";
    db.endWriteAccess(ticket);
    EXPECT_EQ(bert.send("unlock " + std::to_string(P2)), "unlock");
    EXPECT_EQ(bert.send("holds " + std::to_string(P2)), "holds 0");
    EXPECT_EQ(testsupport::readFileBytes(db.itemsLock()->lockFilePath()).find("bert@pc2"), std::string::npos);
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(RefusalTest, AReturnOfAHoldingReturnedMeanwhileAtAnotherWorkstationIsRefused)
{
    const std::string g1 = issueTwoToP();
    // Both workstations have read G1; this one prepares its return from what it shows.
    auto mine = ending(tmReturn, K, g1, {kEndpointPerson, P}, {kEndpointStock, C}, 2);
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("return " + std::to_string(K) + " " + g1), "return 1");
    const Snapshot asBertLeftIt = snapshot();

    EXPECT_FALSE(ExecuteTransferOrder(mine.get()));
    EXPECT_EQ(snapshot(), asBertLeftIt);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), transfer::TransferTextParam(transfer::kHoldingGone, "K"));
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "3") << "stock is not inflated";
    EXPECT_EQ(file->getField(K, "own"), "");
    EXPECT_EQ(bert.send("quit"), "bye");
}

struct TakeCase {
    const char* name;
    std::int32_t kind;
    std::int32_t fromStatus;
    std::int32_t quantity;
    bool withGuid;
    bool expected;
};

class TakeFromHoldingTest : public RefusalTest, public ::testing::WithParamInterface<TakeCase>
{
};

// Issued: 2 of K to P (G1). A return, loss or find may take at most what the holding it ends holds.
TEST_P(TakeFromHoldingTest, OnlyFromAHoldingThatHoldsTheQuantity)
{
    const TakeCase& c = GetParam();
    const std::string g1 = issueTwoToP();
    const TTransferEndpoint to =
        c.kind == tmLost ? TTransferEndpoint{kEndpointLost, P} : TTransferEndpoint{kEndpointStock, C};
    auto o = ending(c.kind, K, g1, {c.fromStatus, P}, to, c.quantity);
    if (!c.withGuid)
        o->PrevHoldingGuid.clear(); // found by holder, date and document number
    const Snapshot before = snapshot();
    EXPECT_EQ(ExecuteTransferOrder(o.get()), c.expected);
    if (!c.expected) {
        EXPECT_EQ(snapshot(), before);
        ASSERT_FALSE(errors().empty());
    } else {
        EXPECT_NE(snapshot(), before);
    }
}

const TakeCase kTakes[] = {
    {"ReturnOfAll", tmReturn, kEndpointPerson, 2, true, true},
    {"ReturnOfMoreThanHeld", tmReturn, kEndpointPerson, 3, true, false},
    {"ReturnOfZero", tmReturn, kEndpointPerson, 0, true, false},
    {"ReturnByHolderAndDate", tmReturn, kEndpointPerson, 1, false, true},
    {"ReturnFromAHolderWithoutHolding", tmReturn, kEndpointKeyRing, 1, false, false},
    {"LossOfMoreThanHeld", tmLost, kEndpointPerson, 3, true, false},
    {"FindOfAHoldingNeverLost", tmFound, kEndpointLost, 1, false, false},
};

INSTANTIATE_TEST_SUITE_P(Takes, TakeFromHoldingTest, ::testing::ValuesIn(kTakes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefusalTest, AGuidThatNamesNoHoldingIsRefusedEvenWhenTheHolderHoldsAnother)
{
    (void)issueTwoToP();
    auto o = order(tmReturn, K, {kEndpointPerson, P}, {kEndpointStock, C});
    o->PrevHoldingGuid = "{00000000-0000-4000-8000-000000000001}";
    const Snapshot before = snapshot();
    EXPECT_FALSE(ExecuteTransferOrder(o.get()));
    EXPECT_EQ(snapshot(), before);
}

// A holding found by its GUID must belong to the order's source: a loss made out to a person for a key ring's
// holding would write person links to the ring.
TEST_F(RefusalTest, AHoldingOfAnotherHolderThanTheSourceIsRefused)
{
    auto issue = order(tmIssue, K, {kEndpointStock, C}, {kEndpointKeyRing, R}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
    const Snapshot before = snapshot();
    for (const TTransferEndpoint from :
         {TTransferEndpoint{kEndpointPerson, R}, TTransferEndpoint{kEndpointKeyRing, P}}) {
        auto loss = ending(tmLost, K, issue->NewHoldingGuid, from, {kEndpointLost, from.Id});
        EXPECT_FALSE(ExecuteTransferOrder(loss.get()));
        EXPECT_EQ(snapshot(), before);
    }
    // As the ring itself it loses one piece; the rest stays on the ring with the ring's link.
    auto loss = ending(tmLost, K, issue->NewHoldingGuid, {kEndpointKeyRing, R}, {kEndpointLost, R});
    ASSERT_TRUE(ExecuteTransferOrder(loss.get()));
    auto file = reopened();
    EXPECT_TRUE(file->isLinked(K, 14, R));
    EXPECT_FALSE(file->isLinked(K, 5, R)) << "no person link to a ring";
    auto holdings = LoadHoldersOf(K, 0, true);
    ASSERT_EQ(holdings->count(), 2);
    EXPECT_EQ(holdings->findByGuid(issue->NewHoldingGuid)->quantity, "1");
    const TOwnerInfo* lost = holdings->findByGuid(loss->NewHoldingGuid);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->holderKey, HolderKeyOf(kHolderLost, R));
    // The last piece lost: the ring holds nothing more of the key, and the link goes.
    auto last = ending(tmLost, K, issue->NewHoldingGuid, {kEndpointKeyRing, R}, {kEndpointLost, R});
    ASSERT_TRUE(ExecuteTransferOrder(last.get()));
    file = reopened();
    EXPECT_FALSE(file->isLinked(K, 14, R));
    EXPECT_FALSE(file->isLinked(K, 5, R));
}

// Two holdings of P without GUIDs, as an older file keeps them: one piece each from C, on the 10th and the 12th.
class GuidlessHoldingsTest : public RefusalTest
{
protected:
    void SetUp() override
    {
        RefusalTest::SetUp();
        const std::string c = std::to_string(C);
        db.setField(K, "own",
                    HolderKeyOf(kHolderPerson, P) + "=1|2025-02-10|||||||" + c + ";" + HolderKeyOf(kHolderPerson, P) +
                        "=1|2025-02-12|||||||" + c);
        db.setField(K, "cnt", "1");
        db.link(K, P, 4, 5);
        db.flushCacheAndSaveDB();
    }
    // A return of the holding of that date, made from what the page showed: no GUID.
    std::unique_ptr<TTransferOrder> returnOf(const std::string& date)
    {
        auto o = order(tmReturn, K, {kEndpointPerson, P}, {kEndpointStock, C});
        o->PrevDateText = date;
        o->Cabinet = C;
        return o;
    }
};

TEST_F(GuidlessHoldingsTest, AStaleReturnWithoutGuidEndsNoOtherHolding)
{
    auto mine = returnOf("2025-02-10");
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("returnof " + std::to_string(K) + " " + std::to_string(P) + " 2025-02-10"), "returnof 1");
    const Snapshot asBertLeftIt = snapshot();

    EXPECT_FALSE(ExecuteTransferOrder(mine.get()));
    EXPECT_EQ(snapshot(), asBertLeftIt);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), transfer::TransferTextParam(transfer::kHoldingGone, "K"));
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "2") << "the piece came back once";
    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    EXPECT_EQ(holdings->at(0)->date, "2025-02-12");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// A basket row returning a holding without GUID: the done entry names the ended holding, so the row leaves the
// basket and the overview and memorised returns see it.
TEST_F(GuidlessHoldingsTest, AReturnWithoutGuidNamesTheEndedHoldingInItsDoneEntry)
{
    TTransferOrderList orders;
    TTransferOrder* row = orders.addOrder(returnOf("2025-02-12"));
    row->RowIndex = 3;
    TDoneTransfersList done;
    int failed = 7;
    ASSERT_TRUE(ExecuteTransferOrderList(&orders, failed, &done));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.entry(0)->RowIndex, 3);
    EXPECT_FALSE(done.entry(0)->PrevHoldingGuid.empty());
    EXPECT_EQ(lastHistoryItems()["prelig"], done.entry(0)->PrevHoldingGuid);
    auto holdings = LoadHoldersOf(K, P, false);
    ASSERT_EQ(holdings->count(), 1);
    EXPECT_EQ(holdings->at(0)->date, "2025-02-10") << "the other holding is untouched";
}

// Holdings without GUIDs that carry document numbers: R1 of the 10th, R2 of the 12th, and R3 again of the 10th. A
// return without GUID ends the holder's last holding that matches every field it names; naming neither ends the
// latest holding; naming what no holding has is refused.
struct GuidlessReturnCase {
    const char* name;
    const char* date;
    const char* docNo;
    const char* ended; // document number of the holding that ends, empty when refused
};

class GuidlessReturnTest : public RefusalTest, public ::testing::WithParamInterface<GuidlessReturnCase>
{
};

TEST_P(GuidlessReturnTest, EndsTheHoldingTheNamedFieldsMatch)
{
    const GuidlessReturnCase& c = GetParam();
    const std::string cab = std::to_string(C);
    const std::string p = HolderKeyOf(kHolderPerson, P) + "=1|";
    db.setField(K, "own",
                p + "2025-02-10|||R1||||" + cab + ";" + p + "2025-02-12|||R2||||" + cab + ";" + p +
                    "2025-02-10|||R3||||" + cab);
    db.setField(K, "cnt", "0");
    db.link(K, P, 4, 5);
    db.flushCacheAndSaveDB();
    auto o = order(tmReturn, K, {kEndpointPerson, P}, {kEndpointStock, C});
    o->PrevDateText = c.date;
    o->PrevDocNo = c.docNo;
    o->Cabinet = C;
    const Snapshot before = snapshot();

    const bool expected = *c.ended != '\0';
    ASSERT_EQ(ExecuteTransferOrder(o.get()), expected);
    if (!expected) {
        EXPECT_EQ(snapshot(), before);
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back(), transfer::TransferTextParam(transfer::kHoldingGone, "K"));
        return;
    }
    std::set<std::string> left;
    const auto holdings = LoadHoldersOf(K, P, false);
    for (const auto& h : *holdings)
        left.insert(h->documentNumber);
    std::set<std::string> kept{"R1", "R2", "R3"};
    kept.erase(c.ended);
    EXPECT_EQ(left, kept);
}

const GuidlessReturnCase kGuidlessReturns[] = {
    {"DateOnly", "2025-02-12", "", "R2"},   {"DateOnlyOfTwoEndsTheLast", "2025-02-10", "", "R3"},
    {"NumberOnly", "", "R1", "R1"},         {"DateAndNumber", "2025-02-10", "R1", "R1"},
    {"NeitherEndsTheLatest", "", "", "R2"}, {"DateOfNoHolding", "2025-02-11", "", ""},
    {"NumberOfNoHolding", "", "R9", ""},    {"DateAndNumberOfTwoHoldings", "2025-02-12", "R1", ""},
};

INSTANTIATE_TEST_SUITE_P(Returns, GuidlessReturnTest, ::testing::ValuesIn(kGuidlessReturns),
                         [](const auto& info) { return std::string(info.param.name); });

// The receiver as the file has it under the write access: deleted meanwhile, or holding the partner key of a double
// lock issued meanwhile at another workstation.
TEST_F(RefusalTest, AnIssueToAReceiverChangedMeanwhileIsRefused)
{
    // This workstation prepared issues of K to P and to P2 from what it showed.
    auto toP = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("issue " + std::to_string(K3) + " " + std::to_string(P)), "issue 1");
    ASSERT_EQ(bert.send("delete " + std::to_string(P2)), "delete 1");
    ASSERT_EQ(bert.send("quit"), "bye");
    const Snapshot before = snapshot();

    EXPECT_FALSE(ExecuteTransferOrder(toP.get()));
    EXPECT_EQ(snapshot(), before);
    ASSERT_FALSE(errors().empty());
    EXPECT_FALSE(ExecuteTransferOrder(toP2.get()));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
}

class DeletedKeyTest : public RefusalTest, public ::testing::WithParamInterface<std::int32_t>
{
};

TEST_P(DeletedKeyTest, OrderIssueAndDamageOfADeletedKeyWriteNothing)
{
    ASSERT_TRUE(db.deleteRecord(K2));
    db.flushCacheAndSaveDB();
    const std::int32_t kind = GetParam();
    const TTransferEndpoint stock{kEndpointStock, 0};
    auto o = kind == tmOrder   ? order(kind, K2, {kEndpointSupplier, 0}, stock)
             : kind == tmIssue ? order(kind, K2, stock, {kEndpointPerson, P})
                               : order(kind, K2, stock, {kEndpointRetired, 0});
    const Snapshot before = snapshot();
    EXPECT_FALSE(ExecuteTransferOrder(o.get()));
    EXPECT_EQ(snapshot(), before);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), transfer::TransferTextParam(transfer::kKeyNotActive, db.getDisplayName(K2)));
    EXPECT_FALSE(reopened()->isLinked(P, 4, K2));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletedKeyTest, ::testing::Values(tmOrder, tmIssue, tmDamaged));

// The engine's refusals speak the language of the interface: in English every one reads English, its key named.
TEST_F(RefusalTest, TheRefusalsReadEnglishInTheEnglishInterface)
{
    LanguageScope english(lngEnglish, true);
    struct Case {
        int text;
        const char* english;
    };
    const Case cases[] = {
        {transfer::kKeyNotActive, "The key \"K\" has been deleted meanwhile.\rThe handover was not carried out."},
        {transfer::kHoldingGone,
         "The holding of \"K\" that is to be taken back no longer exists or is smaller than the "
         "quantity.\rIt may have been changed at another workstation. The handover was not "
         "carried out."},
        {transfer::kQuantityBelowOne, "The quantity must be at least 1.\rThe handover was not carried out."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transfer::TransferTextParam(c.text, "K"), c.english) << c.text;

    // As the user meets one: a return from a holding that is gone.
    (void)issueTwoToP();
    auto back = order(tmReturn, K, {kEndpointPerson, P}, {kEndpointStock, C});
    back->PrevHoldingGuid = "{00000000-0000-4000-8000-000000000001}";
    EXPECT_FALSE(ExecuteTransferOrder(back.get()));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), cases[1].english);
}

} // namespace

namespace
{

using namespace handovertest;

// A record lock held elsewhere on any record of a list refuses the whole list before its first order runs.
TEST_F(RefusalTest, AListIsRefusedWholeWhenAnyOfItsRecordsIsLockedElsewhere)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock " + std::to_string(P2)), "lock 1");
    ASSERT_EQ(bert.send("end"), "end");
    const Snapshot before = snapshot();

    TTransferOrderList orders;
    TTransferOrder* first = orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}));
    (void)orders.addOrder(order(tmIssue, K3, {kEndpointStock, 0}, {kEndpointPerson, P2}));
    TDoneTransfersList done;
    int failed = 7;
    EXPECT_FALSE(ExecuteTransferOrderList(&orders, failed, &done));
    EXPECT_EQ(failed, -1);
    EXPECT_FALSE(first->Executed);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.hasWriteAccess());
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("bert@pc2"), std::string::npos);
    EXPECT_EQ(lockFileText(), "bert@pc2=" + std::to_string(P2) + "\r\n");
    EXPECT_EQ(bert.send("quit"), "bye");
}

} // namespace
