// Carrying out transfer orders on the scenario database: what each kind writes into the key, its holder list, its
// cabinet links and the history log, as another workstation reads the file afterwards.
#include "TransferFixture.h"

#include "foundation/GuidText.h"
#include "store/MiniDBTexts.h"
#include "store/StockUnit.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

using namespace handovertest;

// HistoryHead hands its result back through its first argument; this wrapper returns it, so a head
// can stand directly inside an expectation. The kind is the class number the fixture uses for its
// records: 1 for U, 4 for K, 5 for P.
std::string headOf(std::int64_t kind, std::int64_t id, const std::string& name)
{
    std::string head;
    HistoryHead(head, kind, id, name);
    return head;
}

// Unlike itemsOf, which sorts by key and drops repeats, this keeps the items in the order of the
// line, so a test can pin down that order. An item without an equals sign comes back whole.
std::vector<std::string> keysOf(const std::string& line)
{
    std::vector<std::string> keys;
    for (const std::string& item : splitCommaText(line))
        keys.push_back(item.substr(0, item.find('=')));
    return keys;
}

class TransferExecutionTest : public TransferFixture
{
};

// Starts from the scenario's 3 pieces in stock out of 5 and hands out 2, so 1 stays in stock while
// the total remains 5.
TEST_F(TransferExecutionTest, IssueOfTwoFromTheCabinetWritesCountsHoldingLinksAndOneLine)
{
    auto o = issueOfTwo();
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));
    EXPECT_TRUE(o->Executed);
    const std::string g1 = o->NewHoldingGuid;
    ASSERT_FALSE(strToGuid(g1).isNull());

    // The expectations read the saved file and not db, so a change that stayed in memory would
    // fail them.
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "1");
    EXPECT_EQ(file->getField(K, "total"), "5");
    // A holder entry is the holder letter and id, an equals sign, then fields parted by bars:
    // quantity, date, deadline, remark, three fields empty here, time, cabinet and the holding's
    // GUID.
    EXPECT_EQ(file->getField(K, "own"),
              "E" + std::to_string(P) + "=2|2025-02-10|2025-03-01|Umzug||||10:15|" + std::to_string(C) + "|" + g1);
    // The link has to be found from both ends, under class 5 at the key and under class 4 at the
    // person.
    EXPECT_TRUE(file->isLinked(K, 5, P));
    EXPECT_TRUE(file->isLinked(P, 4, K));
    // The cabinet link keeps counts of its own: "ct" falls with "cnt" from 3 to 1, while "tl" and
    // "po" keep the values from the fixture.
    EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "1");
    EXPECT_EQ(file->getLinkAttr(K, C, "tl"), "5");
    EXPECT_EQ(file->getLinkAttr(K, C, "po"), "12");
    // The order carries no marking, so neither a stamp entry nor a record of class 66 may appear.
    EXPECT_EQ(file->getField(K, "embs"), "");
    EXPECT_EQ(file->countActive(66), 0);

    const auto lines = historyLines(2025);
    ASSERT_EQ(lines.size(), 1u);
    // The order of the items is part of the expectation. There is no "src", because the pieces
    // come from stock and not from a person.
    EXPECT_EQ(keysOf(lines[0]),
              (std::vector<std::string>{"a", "d", "d2", "o", "dest", "u2", "cnt", "stock", "utc", "lig", "r"}));
    const auto items = itemsOf(lines[0]);
    EXPECT_EQ(items.at("a"), "Trans2");
    // "d" is the time of the handover as the order gives it; "d2" is the moment of entry, taken
    // from the fixture's clock, which stands at 09:30 ten days later.
    EXPECT_EQ(items.at("d"), "2025-02-10" + kNbsp + "10:15");
    EXPECT_EQ(items.at("d2"), "2025-02-20" + kNbsp + "09:30:00");
    EXPECT_EQ(items.at("o"), headOf(4, K, "K"));
    EXPECT_EQ(items.at("dest"), headOf(5, P, "P"));
    EXPECT_EQ(items.at("u2"), headOf(1, U, "U"));
    EXPECT_EQ(items.at("cnt"), "2");
    // "stock" shows count and total as they are after the handover, not before it.
    EXPECT_EQ(items.at("stock"), "1/5");
    EXPECT_FALSE(items.at("utc").empty());
    EXPECT_EQ(items.at("lig"), g1);
    EXPECT_EQ(items.at("r"), "Umzug");
}

// Two pieces go out under one holding and come back one at a time, which takes the count from 1 to
// 2 and then to 3.
TEST_F(TransferExecutionTest, ReturnInTwoStepsKeepsTheHoldingUntilTheLastPiece)
{
    const std::string g1 = issueTwoToP();
    auto first = ending(tmReturn, K, g1, {kEndpointPerson, P}, {kEndpointStock, C});
    ASSERT_TRUE(ExecuteTransferOrder(first.get()));
    // One piece is still out, so the holding lives on under its old GUID instead of getting a new
    // one.
    EXPECT_EQ(first->NewHoldingGuid, g1);
    {
        auto file = reopened();
        EXPECT_EQ(file->getField(K, "cnt"), "2");
        // Only the quantity changes, from 2 to 1. Date, deadline, remark, time and cabinet remain
        // those of the issue, although the return is dated 2025-02-20.
        EXPECT_EQ(file->getField(K, "own"),
                  "E" + std::to_string(P) + "=1|2025-02-10|2025-03-01|Umzug||||10:15|" + std::to_string(C) + "|" + g1);
        EXPECT_TRUE(file->isLinked(K, 5, P));
        EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "2");
        EXPECT_EQ(file->getLinkAttr(K, C, "tl"), "5");
    }
    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Trans3");
    EXPECT_EQ(items["src"], headOf(5, P, "P"));
    EXPECT_EQ(items.count("dest"), 0u);
    EXPECT_EQ(items["cnt"], "1");
    EXPECT_EQ(items["stock"], "2/5");
    // "prelig" names the holding the return draws on and "lig" the one that remains afterwards.
    // After a partial return they are the same; after the last piece "lig" is missing.
    EXPECT_EQ(items["prelig"], g1);
    EXPECT_EQ(items["lig"], g1);

    // The order is built only now because ending() looks the holding up by its GUID and copies
    // date, document number and cabinet from what is stored.
    auto last = ending(tmReturn, K, g1, {kEndpointPerson, P}, {kEndpointStock, C});
    ASSERT_TRUE(ExecuteTransferOrder(last.get()));
    EXPECT_EQ(last->NewHoldingGuid, "");
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "own"), "");
    EXPECT_FALSE(file->isLinked(K, 5, P));
    EXPECT_FALSE(file->isLinked(P, 4, K));
    EXPECT_EQ(file->getField(K, "cnt"), "3");
    EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "3");
    items = lastHistoryItems();
    EXPECT_EQ(items["prelig"], g1);
    EXPECT_EQ(items.count("lig"), 0u);
}

// The same marking goes to P and then to P2. Both share one class 66 record and one stamp entry,
// yet each has a holding of his own.
TEST_F(TransferExecutionTest, MarkedCopiesMakeOnePieceAndOneStampEntry)
{
    auto toP = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    toP->Marking = "007";
    ASSERT_TRUE(ExecuteTransferOrder(toP.get()));
    // The engine does not refuse a marking that is out already: the page asks first.
    auto toP2 = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
    toP2->Marking = "007";
    ASSERT_TRUE(ExecuteTransferOrder(toP2.get()));

    auto file = reopened();
    EXPECT_EQ(file->getField(K, "embs"), std::string("007") + kStampTextSeparator + kStampEntryEnd);
    TItemList pieces;
    ASSERT_TRUE(file->listActiveIdsOfClass(66, pieces));
    ASSERT_EQ(pieces.count(), 1);
    const auto piece = static_cast<std::int32_t>(pieces.get(0));
    EXPECT_EQ(file->getField(piece, "emb"), "007");
    EXPECT_EQ(file->getField(piece, "prc"), "4");
    // "prt" leads from the piece back to its key by id, while the link checked below leads from
    // the key to the piece.
    EXPECT_EQ(file->getField(piece, "prt"), std::to_string(K));
    EXPECT_TRUE(file->isLinked(K, 66, piece));
    // Each issue takes its quantity from the count, 3 - 1 - 1 = 1, even though only one piece
    // record exists.
    EXPECT_EQ(file->getField(K, "cnt"), "1");
    // LoadHoldersOf takes no database argument and works on MainDB, so MainDB points to the
    // reopened file for this one call.
    MainDB = file.get();
    auto holdings = LoadHoldersOf(K, 0, true);
    // This must come before the ASSERT below, which leaves the test at once when it fails; MainDB
    // would then still point to the file object that is destroyed with the test.
    MainDB = &db;
    ASSERT_EQ(holdings->count(), 2);
    for (const auto& h : *holdings)
        EXPECT_EQ(h->copyId, "007");
    for (const auto& line : historyLines(2025))
        EXPECT_EQ(itemsOf(line)["emb"], "007");
}

// ---- the seven kinds ----

enum class Before { Nothing, IssueToP, IssueAndLoss, Damage };
// Stands for the fixture's records by name, because the case table is built before SetUp has
// created them and given them ids. KindsTest::id turns a name into the id.
enum class Rec { None, K, K2, C, P, R };

struct CaseEnd {
    std::int32_t status;
    Rec rec;
};

struct CaseRun {
    std::int32_t kind;
    Rec key;
    CaseEnd from, to;
    std::int32_t quantity;
    Before before;
};

// Of the key afterwards; ct and tl of its link to C ("" when none).
struct CaseCounts {
    std::string cnt, total, ct, tl;
};

// The one holding left: holder letter ("" for none), holder and cabinet.
struct CaseHolding {
    std::string head;
    Rec holder;
    Rec cabinet;
};

// Heads in the history line and whether it carries the new and the ended holding.
struct CaseLine {
    Rec src, dest;
    bool lig, prelig;
};

// One row of the effect table: what to run, then what the key, its holder list and the history
// line must show. The name also becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct KindCase {
    const char* name;
    CaseRun run;
    CaseCounts after;
    CaseHolding holding;
    CaseLine line;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in messages
// instead of the bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one of the fixture.
class KindsTest : public TransferFixture, public ::testing::WithParamInterface<KindCase>
{
protected:
    // Valid only once SetUp has run, as the ids are 0 before that. None gives 0, the id used by
    // endpoints without a record, such as the retired one.
    std::int32_t id(Rec r) const
    {
        switch (r) {
        case Rec::K:
            return K;
        case Rec::K2:
            return K2;
        case Rec::C:
            return C;
        case Rec::P:
            return P;
        case Rec::R:
            return R;
        default:
            return 0;
        }
    }
    // Runs what the case needs first; answers the GUID of the holding to end.
    std::string prepare(Before before)
    {
        if (before == Before::Nothing)
            return {};
        // A damage is booked straight from the cabinet, so unlike a loss it needs no issue before
        // it.
        if (before == Before::Damage) {
            auto damage = order(tmDamaged, K, {kEndpointStock, C}, {kEndpointRetired, 0});
            // EXPECT and not ASSERT here and below, since ASSERT can only be used in functions
            // that return void.
            EXPECT_TRUE(ExecuteTransferOrder(damage.get()));
            return damage->NewHoldingGuid;
        }
        auto issue = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        EXPECT_TRUE(ExecuteTransferOrder(issue.get()));
        if (before == Before::IssueToP)
            return issue->NewHoldingGuid;
        // The loss ends the issue's holding and opens one of its own, so the GUID to end later is
        // the one from the loss.
        auto loss = ending(tmLost, K, issue->NewHoldingGuid, {kEndpointPerson, P}, {kEndpointLost, P});
        EXPECT_TRUE(ExecuteTransferOrder(loss.get()));
        return loss->NewHoldingGuid;
    }
};

TEST_P(KindsTest, FollowsTheEffectTable)
{
    const KindCase& c = GetParam();
    const std::string ended = prepare(c.run.before);
    const std::int32_t key = id(c.run.key);
    const TTransferEndpoint from{c.run.from.status, id(c.run.from.rec)};
    const TTransferEndpoint to{c.run.to.status, id(c.run.to.rec)};
    // Without a prepared holding a plain order is enough; otherwise ending() also fills in the
    // data of the holding that is to be closed.
    auto o = ended.empty() ? order(c.run.kind, key, from, to, c.run.quantity)
                           : ending(c.run.kind, key, ended, from, to, c.run.quantity);
    ASSERT_TRUE(ExecuteTransferOrder(o.get()));

    auto file = reopened();
    EXPECT_EQ(file->getField(key, "cnt"), c.after.cnt);
    EXPECT_EQ(file->getField(key, "total"), c.after.total);
    EXPECT_EQ(file->getLinkAttr(key, C, "ct"), c.after.ct);
    EXPECT_EQ(file->getLinkAttr(key, C, "tl"), c.after.tl);
    if (key == K2) {
        EXPECT_FALSE(file->hasAnyLinks(K2)) << "stock without a cabinet has no link to count on";
    }
    std::string own;
    // For the damage case this gives G0=1|2025-02-20|||||||, then the id of C, a bar and the new
    // GUID. With no holder expected the whole field must be empty.
    if (!c.holding.head.empty())
        own = c.holding.head + std::to_string(id(c.holding.holder)) + "=" + std::to_string(c.run.quantity) +
              "|2025-02-20|||||||" + std::to_string(id(c.holding.cabinet)) + "|" + o->NewHoldingGuid;
    EXPECT_EQ(file->getField(key, "own"), own);
    if (c.run.kind == tmLost) {
        EXPECT_FALSE(file->isLinked(K, 5, P)) << "nothing of K is left with P";
    }

    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Trans" + std::to_string(c.run.kind));
    EXPECT_EQ(items["cnt"], std::to_string(c.run.quantity));
    // Built from the key's own counts and not from the cabinet link: a damage logs 2/5 although
    // "tl" has dropped to 4.
    EXPECT_EQ(items["stock"], c.after.cnt + "/" + c.after.total);
    EXPECT_EQ(items.count("src"), c.line.src == Rec::None ? 0u : 1u);
    EXPECT_EQ(items.count("dest"), c.line.dest == Rec::None ? 0u : 1u);
    if (c.line.src != Rec::None) {
        std::string head;
        HistoryHeadOfItem(head, id(c.line.src));
        EXPECT_EQ(items["src"], head);
    }
    if (c.line.dest != Rec::None) {
        std::string head;
        HistoryHeadOfItem(head, id(c.line.dest));
        EXPECT_EQ(items["dest"], head);
    }
    EXPECT_EQ(items.count("lig"), c.line.lig ? 1u : 0u);
    if (c.line.lig) {
        EXPECT_EQ(items["lig"], o->NewHoldingGuid);
    }
    EXPECT_EQ(items.count("prelig"), c.line.prelig ? 1u : 0u);
    if (c.line.prelig) {
        EXPECT_EQ(items["prelig"], ended);
    }
}

// K starts with 3 of 5 both at the key and on its link to C, K2 with 0 of 1 and no cabinet.
// Ordering 4 gives 3 + 4 = 7 and 5 + 4 = 9. A return to stock without a cabinet raises "cnt" to 3
// but leaves "ct" at 2. A damage lowers "tl" to 4 and keeps "total" at 5. A loss changes no count,
// since the issue had already taken the piece out of stock.
const KindCase kKindCases[] = {
    {"OrderIntoTheCabinet",
     {tmOrder, Rec::K, {kEndpointSupplier, Rec::None}, {kEndpointStock, Rec::C}, 4, Before::Nothing},
     {"7", "9", "7", "9"},
     {"", Rec::None, Rec::None},
     {Rec::None, Rec::None, false, false}},
    {"OrderIntoStockWithoutCabinet",
     {tmOrder, Rec::K2, {kEndpointSupplier, Rec::None}, {kEndpointStock, Rec::None}, 1, Before::Nothing},
     {"1", "2", "", ""},
     {"", Rec::None, Rec::None},
     {Rec::None, Rec::None, false, false}},
    {"IssueToAKeyRing",
     {tmIssue, Rec::K, {kEndpointStock, Rec::C}, {kEndpointKeyRing, Rec::R}, 1, Before::Nothing},
     {"2", "5", "2", "5"},
     {"H", Rec::R, Rec::C},
     {Rec::None, Rec::R, true, false}},
    {"ReturnIntoTheCabinet",
     {tmReturn, Rec::K, {kEndpointPerson, Rec::P}, {kEndpointStock, Rec::C}, 1, Before::IssueToP},
     {"3", "5", "3", "5"},
     {"", Rec::None, Rec::None},
     {Rec::P, Rec::None, false, true}},
    {"ReturnIntoStockWithoutCabinet",
     {tmReturn, Rec::K, {kEndpointPerson, Rec::P}, {kEndpointStock, Rec::None}, 1, Before::IssueToP},
     {"3", "5", "2", "5"},
     {"", Rec::None, Rec::None},
     {Rec::P, Rec::None, false, true}},
    {"Damage",
     {tmDamaged, Rec::K, {kEndpointStock, Rec::C}, {kEndpointRetired, Rec::None}, 1, Before::Nothing},
     {"2", "5", "2", "4"},
     {"G", Rec::None, Rec::C},
     {Rec::None, Rec::None, true, false}},
    {"Loss",
     {tmLost, Rec::K, {kEndpointPerson, Rec::P}, {kEndpointLost, Rec::P}, 1, Before::IssueToP},
     {"2", "5", "2", "5"},
     {"F", Rec::P, Rec::None},
     {Rec::P, Rec::None, true, true}},
    {"FindIntoTheCabinet",
     {tmFound, Rec::K, {kEndpointLost, Rec::P}, {kEndpointStock, Rec::C}, 1, Before::IssueAndLoss},
     {"3", "5", "3", "5"},
     {"", Rec::None, Rec::None},
     {Rec::None, Rec::None, false, true}},
    {"DamageRevoked",
     {tmNotDamaged, Rec::K, {kEndpointRetired, Rec::None}, {kEndpointStock, Rec::C}, 1, Before::Damage},
     {"3", "5", "3", "5"},
     {"", Rec::None, Rec::None},
     {Rec::None, Rec::None, false, true}},
};

// The lambda puts the case name in place of the running number, as in
// Kinds/KindsTest.FollowsTheEffectTable/Damage.
INSTANTIATE_TEST_SUITE_P(Kinds, KindsTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes the way through ExecuteNotDamaged, which starts from a holding and a remark instead of a
// filled order.
TEST_F(TransferExecutionTest, NotDamagedOfADamagePutsEverythingBack)
{
    auto damage = order(tmDamaged, K, {kEndpointStock, C}, {kEndpointRetired, 0});
    ASSERT_TRUE(ExecuteTransferOrder(damage.get()));
    auto holdings = LoadHoldersOf(K, 0, true);
    ASSERT_EQ(holdings->count(), 1);
    // The letter G with id 0, as a damaged piece has no holder. The cabinet is kept in the
    // holding, so revoking the damage can restore the counts there.
    EXPECT_EQ(holdings->at(0)->holderKey, "G0");
    EXPECT_EQ(holdings->at(0)->cabinetId, C);

    ASSERT_TRUE(ExecuteNotDamaged(holdings->at(0), "doch heil"));
    auto file = reopened();
    EXPECT_EQ(file->getField(K, "cnt"), "3");
    EXPECT_EQ(file->getField(K, "own"), "");
    // The damage had lowered the link from 3 and 5 to 2 and 4; both values must come back.
    EXPECT_EQ(file->getLinkAttr(K, C, "ct"), "3");
    EXPECT_EQ(file->getLinkAttr(K, C, "tl"), "5");
    auto items = lastHistoryItems();
    EXPECT_EQ(items["a"], "Trans7");
    EXPECT_EQ(items["prelig"], damage->NewHoldingGuid);
    EXPECT_EQ(items.count("lig"), 0u);
    // No clerk is passed to ExecuteNotDamaged, so the line names U, the user who is logged in.
    EXPECT_EQ(items["u2"], headOf(1, U, "U"));
}

} // namespace
