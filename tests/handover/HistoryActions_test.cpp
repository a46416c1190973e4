// What the history page does with a selected line: the buttons a line enables, the jumps to the keys and persons
// pages with the take-back, the receipt found from the holding or the receipt index and opened only when it is a
// plain document, the receipt number, and deleting lines from one year's log.
#include "HistoryFixture.h"
#include "support/TestPaths.h"

#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "shell/DesktopServices.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "store/MiniDBTexts.h"
#include "support/TestSupport.h"
#include "tables/ViewState.h"
#include "support/FixtureLines.h"
#include "support/RecordingLauncher.h"
#include "store/DataFileUnit.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace historytest;
namespace fs = std::filesystem;

// The keys page as the history page sees it: answers SelectKeyHolding as told and records the calls.
class FakeKeysPage : public IPageView
{
public:
    // The holder's two string arguments are dropped, and the current key id moves only while
    // showsKey is set, so a test can play a page that stays on another key whatever number it
    // answers.
    std::uint8_t selectKeyHolding(std::int32_t key, std::int32_t holder, const std::string&, const std::string&,
                                  int mode) override
    {
        calls.push_back({key, holder, mode});
        if (showsKey)
            viewState().setCurrentKeyId(key);
        return answer;
    }
    // The defaulted comparison lets a test compare the whole list of calls at once, which checks
    // their number and order along with their values.
    struct Call {
        std::int32_t key, holder;
        int mode;
        bool operator==(const Call&) const = default;
    };
    // Selecting by GUID succeeds without consulting answer or showsKey. It records into its own
    // list, so a test can tell whether a jump went by the GUID or by the holder.
    bool selectHoldingByGuid(std::int32_t key, const std::string& guid, int mode) override
    {
        byGuid.push_back({key, guid, mode});
        viewState().setCurrentKeyId(key);
        return true;
    }
    struct GuidCall {
        std::int32_t key;
        std::string guid;
        int mode;
        bool operator==(const GuidCall&) const = default;
    };
    std::vector<Call> calls;
    std::vector<GuidCall> byGuid;
    // The tests use 1 for a jump that needs no message, 2 for several matching rows and 0,
    // together with showsKey off, for a key that could not be shown.
    std::uint8_t answer = 1;
    bool showsKey = true;
};

// Records the ids it is asked for and reports success, so an id missing from the list means the
// jump never reached the page.
class FakePersonsPage : public IPageView
{
public:
    bool showItem(std::int32_t id) override
    {
        shown.push_back(id);
        return true;
    }
    std::vector<std::int32_t> shown;
};

// Puts the two fake pages, a document search over a folder of the test and a recording opener
// behind the global hooks that the history functions use. A test then drives the real functions
// and reads the effect from keys, persons and opened.
class HistoryActionsTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        SetPageFrame(pgKeys, &keys);
        SetPageFrame(pgPersons, &persons);
        // The lambda takes the address of db when it is called, so it depends on the fixture being
        // alive. TearDown removes it for that reason.
        pageCallbacks().database = [this] { return &db; };
        documents = folder() + "docs/";
        // Looks through the first year's folder, then the second's, without descending into
        // subfolders. The name has to be followed by a dot somewhere in the file name: the stem
        // "{1111...}" finds "2025-02-20 10.00 #P {1111...}.pdf". Directory order is unspecified,
        // so a test should keep one file per stem in a year. An empty string means nothing was
        // found.
        programFileHooks().findDocumentFile = [this](std::string_view name, std::string_view first,
                                                     std::string_view second, bool) -> std::string {
            for (std::string_view year : {first, second}) {
                // With an error code, a year folder that does not exist gives an empty iteration
                // instead of an exception, and the search goes on to the next year.
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator(documents + std::string(year), ec))
                    if (entry.path().filename().string().find(std::string(name) + ".") != std::string::npos)
                        return entry.path().string();
            }
            return {};
        };
        // Records the path and reports success in place of starting a desktop program. The refusal
        // tests rely on it too: an empty list proves that nothing was handed over.
        desktopServices().openAddress = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
    }
    void TearDown() override
    {
        // The hooks are global and capture this, and the frames below point to members. Left in
        // place, they would dangle once the test object is destroyed and reach into the next test.
        desktopServices().openAddress = nullptr;
        programFileHooks().findDocumentFile = nullptr;
        pageCallbacks().database = nullptr;
        SetPageFrame(pgKeys, nullptr);
        SetPageFrame(pgPersons, nullptr);
        HistoryFixture::TearDown();
    }
    // Reads the line afresh from the log by its index n. A failed read is reported with EXPECT
    // because ASSERT cannot be used in a function that returns a value, so the caller goes on with
    // whatever l holds.
    history::THistoryLine line(int n)
    {
        history::THistoryLine l;
        EXPECT_TRUE(history::ReadHistoryLine(ref(n), l)) << n;
        return l;
    }
    // A document in the year folder; returns its path.
    std::string document(const std::string& year, const std::string& name, fs::perms extra = fs::perms::none)
    {
        // Creates the year folder on first use and does nothing when it is already there, so
        // several documents can share a year.
        fs::create_directories(documents + year);
        const std::string path = documents + year + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its permissions are changed.
        std::ofstream(path) << "%PDF";
        // Adding keeps the permissions the file was created with. With fs::perms::none nothing
        // changes, which makes it the plain case.
        fs::permissions(path, extra, fs::perm_options::add);
        return path;
    }
    // The newest line of the 2025 log (its reference in the last).
    history::THistoryLine lastLine(const std::string& action)
    {
        // Searches from the end, so the latest line with this action wins over the older ones of
        // the fixture. The comma in the prefix ends the action's name: "Trans2" does not match a
        // line starting with "a=Trans21,".
        TStringList lines;
        ListHistory(4, K, lines);
        for (int i = lines.count() - 1; i >= 0; --i)
            if (lines.strings(i).rfind("a=" + action + ",", 0) == 0) {
                history::THistoryLine l;
                EXPECT_TRUE(history::ReadHistoryLine(static_cast<std::int32_t>(lines.objectInt(i)), l));
                return l;
            }
        // No such line marks the test as failed but does not stop it; the caller gets an empty
        // line.
        ADD_FAILURE() << action;
        return {};
    }

    FakeKeysPage keys;
    FakePersonsPage persons;
    // Ends in a slash, so a year can be appended directly. It is set in SetUp and searched by the
    // document hook.
    std::string documents;
    std::vector<std::string> opened;
};

// One row of the button table: the index of a log line, as line() takes it, and the three buttons
// expected for it.
struct ButtonCase {
    int line;
    bool gotoKey, returnKey, gotoPerson;
};

// Takes the whole action fixture, so every table row runs as a test of its own on a freshly set up
// log.
class HistoryButtonsTest : public HistoryActionsTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(HistoryButtonsTest, TheLineDecidesTheButtons)
{
    const ButtonCase& c = GetParam();
    const history::THistoryLine l = line(c.line);
    const auto b = history::HistoryButtonsFor(&l);
    EXPECT_EQ(b.gotoKey, c.gotoKey);
    EXPECT_EQ(b.returnKey, c.returnKey);
    EXPECT_EQ(b.gotoPerson, c.gotoPerson);
}

const ButtonCase kButtons[] = {
    {7, true, false, true},    // an issue of K to P, returned since: P holds no K
    {9, true, false, true},    // the return by P
    {0, true, false, false},   // New K
    {14, false, false, false}, // Login
    {17, false, false, true},  // New of a person
};

INSTANTIATE_TEST_SUITE_P(Lines, HistoryButtonsTest, ::testing::ValuesIn(kButtons));

// "Rückgabe" follows the issue's holding, not the line alone: offered while any of it is held, never once it ended.
TEST_F(HistoryActionsTest, TheTakeBackIsOfferedWhileTheIssuesHoldingStands)
{
    // Asks again on each call, so the same log line can be checked before and after a return. The
    // line itself does not change, only the holding behind it.
    const auto offered = [](const history::THistoryLine& l) { return history::HistoryButtonsFor(&l).returnKey; };
    const std::string guid = issueTwoToP();
    EXPECT_TRUE(offered(lastLine("Trans2")));
    EXPECT_TRUE(offered(line(7))) << "a line without GUID: P holds K again";

    // Gives back one of the two keys. The holding stays with a count of one, which is enough to
    // keep the button.
    auto first = ending(tmReturn, K, guid, {kEndpointPerson, P}, {kEndpointStock, C}, 1);
    ASSERT_TRUE(ExecuteTransferOrder(first.get()));
    EXPECT_TRUE(offered(lastLine("Trans2"))) << "one of two is still held";

    auto last = ending(tmReturn, K, guid, {kEndpointPerson, P}, {kEndpointStock, C}, 1);
    ASSERT_TRUE(ExecuteTransferOrder(last.get()));
    EXPECT_FALSE(offered(lastLine("Trans2")));
    EXPECT_FALSE(offered(line(7)));
}

// The moment of the line has its snapshot, but the second instance cannot be started: the user is told so, with the
// system's reason, not that there is nothing to go back to.
TEST_F(HistoryActionsTest, ATimeTravelThatCannotStartSaysWhy)
{
    // The time-travel folder of the open database, in the test's folder.
    const std::string folder = ClientTimeTravelFolder().value();
    ASSERT_FALSE(folder.empty());
    const history::THistoryLine issue = line(7);
    std::string snapshot;
    // The file name is asked from the time-back log for the moment of the line, so the file
    // written below lies where the time travel looks. Without it the call would fail for lack of a
    // snapshot and not reach the launcher.
    makeTimebackLog(folder)->snapshotFileOfMonth(snapshot, history::HistoryLineMoment(issue));
    ASSERT_FALSE(snapshot.empty());
    fs::create_directories(fs::path(snapshot).parent_path());
    testsupport::writeFileBytes(snapshot, "LastID=0\r\n");
    RecordingLauncher launcher;
    launcher.answer = false;
    launcher.failure = "execve: No such file or directory";
    // The launcher is a local object behind a global pointer, so the pointer is reset after each
    // use and does not outlive the test.
    setProcessLauncher(&launcher);
    EXPECT_FALSE(history::HistoryTimeTravel(issue));
    setProcessLauncher(nullptr);
    // One request shows that the start was really attempted and that the message below comes from
    // the launcher's failure.
    EXPECT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(errorTexts(), std::vector<std::string>{"Die Zeitreise konnte nicht gestartet werden:\r"
                                                     "execve: No such file or directory"});
    EXPECT_TRUE(infos().empty());

    // Started, it says nothing.
    launcher.answer = true;
    setProcessLauncher(&launcher);
    EXPECT_TRUE(history::HistoryTimeTravel(issue));
    setProcessLauncher(nullptr);
    // Still the one message of the failed attempt above; the successful start added none.
    EXPECT_EQ(errorTexts().size(), 1u);
    EXPECT_TRUE(infos().empty());
}

TEST_F(HistoryActionsTest, NoLineEnablesNothing)
{
    // A null pointer stands for no selected line and is a valid argument.
    const auto b = history::HistoryButtonsFor(nullptr);
    EXPECT_FALSE(b.gotoKey || b.returnKey || b.gotoPerson);
    history::THistoryLine l;
    EXPECT_FALSE(history::ReadHistoryLine(ref(15), l)) << "the Pdf line has no date";
    // A well-formed reference whose line number lies far past the end of the log is answered with
    // false, just like a line that cannot be read.
    EXPECT_FALSE(history::ReadHistoryLine(HistoryReference(2025, 5000), l));
    EXPECT_FALSE(history::ReadHistoryLine(996147199, l));
}

TEST_F(HistoryActionsTest, JumpsReachTheKeysAndPersonsPages)
{
    struct Case {
        const char* name;
        int mode;
        std::uint8_t answer;
        bool showsKey;
        std::string message;
    };
    // The message depends on the page's reply, not on the mode: mode 3 is silent when the page
    // answers 1 and asks for a row when it answers 2.
    const std::vector<Case> cases = {
        {"shown", 0, 1, true, ""},
        {"taken back", 3, 1, true, ""},
        {"several rows", 3, 2, true, history::HistoryText(history::kTextChooseHolderRow)},
        {"another key in edit", 0, 0, false, history::HistoryText(history::kTextKeyNotShown)},
    };
    for (const Case& c : cases) {
        keys.calls.clear();
        keys.answer = c.answer;
        keys.showsKey = c.showsKey;
        // Clears the key id that the previous case's fake page may have set, so no case profits
        // from the one before it.
        viewState().setCurrentKeyId(0);
        // The messages pile up over the cases, so a silent case is recognised by an unchanged
        // count and not by an empty list.
        const std::size_t before = infos().size();
        history::HistoryJumpToKey(line(7), c.mode);
        EXPECT_EQ(keys.calls, (std::vector<FakeKeysPage::Call>{{K, P, c.mode}})) << c.name;
        const auto shown = infos();
        if (c.message.empty())
            EXPECT_EQ(shown.size(), before) << c.name;
        else
            EXPECT_EQ(shown.back(), c.message) << c.name;
    }
    keys.calls.clear();
    history::HistoryJumpToKey(line(14), 0);
    EXPECT_TRUE(keys.calls.empty()) << "a login line names no key";

    history::HistoryJumpToPerson(line(9));
    history::HistoryJumpToPerson(line(17)); // the purged person: nothing to show
    EXPECT_EQ(persons.shown, std::vector<std::int32_t>{P});
}

// A partly returned issue of a holder who holds the key a second time: the line names its own holding, which both
// jumps select by its GUID; by the holder alone the keys page would show two rows and ask which one is meant.
TEST_F(HistoryActionsTest, JumpsSelectTheLinesOwnHoldingByItsGuid)
{
    const std::string guid = issueTwoToP();
    const history::THistoryLine issue = lastLine("Trans2");
    // Returns one of two, so the first holding remains with one key. The issue that follows opens
    // a second holding of the same key for the same holder.
    auto part = ending(tmReturn, K, guid, {kEndpointPerson, P}, {kEndpointStock, C}, 1);
    ASSERT_TRUE(ExecuteTransferOrder(part.get()));
    auto again = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
    ASSERT_TRUE(ExecuteTransferOrder(again.get()));
    // Guards the set-up: if the second issue had been added to the first holding, there would be
    // one row and the test would prove nothing.
    ASSERT_NE(again->NewHoldingGuid, guid);
    // The same two modes as in the jump test above: a plain jump and the one for taking back.
    for (const int mode : {0, 3}) {
        keys.calls.clear();
        keys.byGuid.clear();
        viewState().setCurrentKeyId(0);
        const std::size_t before = infos().size();
        history::HistoryJumpToKey(issue, mode);
        EXPECT_EQ(keys.byGuid, (std::vector<FakeKeysPage::GuidCall>{{K, guid, mode}})) << mode;
        // No call by holder may happen, not even as a first attempt before the GUID is used.
        EXPECT_TRUE(keys.calls.empty()) << mode;
        EXPECT_EQ(infos().size(), before) << mode;
    }
}

TEST_F(HistoryActionsTest, TheReceiptComesFromTheHoldingOrTheIndex)
{
    // Issue with a filed receipt.
    auto issue = issueOfTwo();
    ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
    TDoneTransfersList done;
    // Enters the executed order in the list of done transfers, so that the receipt recorded next
    // has an entry to belong to.
    ASSERT_NE(AddFromOrder(done, *issue), nullptr);
    const TGUID pdfGuid = strToGuid("{11111111-2222-4333-8444-555555555555}");
    done.RecordReceipt("42", packDate(2025, 2, 20), pdfGuid, 2);
    // The file name carries the receipt's GUID behind a date and a holder. The search goes by the
    // GUID and the dot after it, so the text in front does not matter.
    const std::string receipt = document("2025", "2025-02-20 10.00 #P {11111111-2222-4333-8444-555555555555}.pdf");

    // Read once and used again after the return below, so both lookups start from the same line
    // and differ only in what the holding still offers.
    const history::THistoryLine issueLine = lastLine("Trans2");
    const auto place = history::FindHistoryReceipt(issueLine);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->stem, "{11111111-2222-4333-8444-555555555555}");
    EXPECT_TRUE(history::OpenHistoryReceipt(issueLine));
    EXPECT_EQ(opened, std::vector<std::string>{receipt});

    // Returned meanwhile: the holding is gone, the index still knows the receipt.
    auto back = ending(tmReturn, K, issue->NewHoldingGuid, {kEndpointPerson, P}, {kEndpointStock, C}, 2);
    ASSERT_TRUE(ExecuteTransferOrder(back.get()));
    EXPECT_TRUE(LoadHoldersOf(K, P, true)->findByGuid(issue->NewHoldingGuid) == nullptr);
    // Emptied so that the second opening has to record the path itself.
    opened.clear();
    EXPECT_TRUE(history::OpenHistoryReceipt(issueLine));
    EXPECT_EQ(opened, std::vector<std::string>{receipt});
    EXPECT_TRUE(infos().empty());

    // The return line ends that holding ("prelig"): the index has only the issue's receipt, taken as the first.
    const history::THistoryLine returnLine = lastLine("Trans3");
    const auto returnPlace = history::FindHistoryReceipt(returnLine);
    ASSERT_TRUE(returnPlace.has_value());
    EXPECT_EQ(returnPlace->stem, "{11111111-2222-4333-8444-555555555555}");
}

TEST_F(HistoryActionsTest, TheIndexPrefersTheLinesHandoverKind)
{
    const std::string holding = "{00000000-0000-4000-8000-0000000000AA}";
    HistoryLogPdf(fixtureLines(), holding, "{00000000-0000-4000-8000-0000000000B2}", "2025-02-18", "1", 2);
    HistoryLogPdf(fixtureLines(), holding, "{00000000-0000-4000-8000-0000000000B3}", "2025-02-19", "2", 3);
    history::THistoryLine l = line(9);
    // Replaces the holding named by the line, so a real log line can be tried against the receipts
    // logged above.
    l.items["lig"] = holding;
    EXPECT_EQ(history::FindHistoryReceipt(l)->stem, "{00000000-0000-4000-8000-0000000000B3}");
    l.info.action = "Trans5";
    EXPECT_EQ(history::FindHistoryReceipt(l)->stem, "{00000000-0000-4000-8000-0000000000B2}") << "none of kind 5";
}

TEST_F(HistoryActionsTest, OnlyPlainDocumentsAreOpened)
{
    struct Case {
        const char* name;
        const char* file;
        fs::perms extra;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"pdf", "a {G1}.pdf", fs::perms::none, true},
        {"executable", "a {G2}.pdf", fs::perms::owner_exec, false},
        {"launcher", "a {G3}.desktop", fs::perms::none, false},
        {"launcher upper case", "a {G4}.DESKTOP", fs::perms::none, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The running digit completes the twelve characters of the last group: the first case ends
        // in "1C1". This gives every case a GUID of its own, and holds for up to nine cases.
        const std::string guid = "{00000000-0000-4000-8000-0000000001C" + std::to_string(++n) + "}";
        std::string file = c.file;
        // Swaps the four characters of the placeholder for the GUID: "a {G1}.pdf" becomes "a
        // {...1C1}.pdf". The extension under test stays as it is.
        file.replace(file.find("{G"), 4, guid);
        document("2025", file, c.extra);
        // The same GUID serves as the holding and as the receipt, so the line's "lig" leads
        // straight to the file of this case.
        HistoryLogPdf(fixtureLines(), guid, guid, "2025-02-19", "", 2);
        history::THistoryLine l = line(7);
        l.items["lig"] = guid;
        opened.clear();
        const std::size_t before = infos().size();
        EXPECT_EQ(history::OpenHistoryReceipt(l), c.opens) << c.name;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.name;
        // A document that exists but may not be opened gives the same message as one that is not
        // found, and exactly one.
        if (!c.opens) {
            ASSERT_EQ(infos().size(), before + 1) << c.name;
            EXPECT_EQ(infos().back(), lngNumberedText(history::kLngReceiptNotFound));
        }
    }
    // A receipt that is found nowhere.
    history::THistoryLine l = line(7);
    // No receipt was logged for this holding, so the lookup fails in the index before any file is
    // searched.
    l.items["lig"] = "{00000000-0000-4000-8000-0000000000FF}";
    EXPECT_FALSE(history::OpenHistoryReceipt(l));
    EXPECT_EQ(infos().back(), lngNumberedText(history::kLngReceiptNotFound));
}

TEST_F(HistoryActionsTest, StemsMustNameOneFile)
{
    // An empty name, a slash, a backslash and two dots in a row are each enough for a refusal. The
    // dots count anywhere in the name, as "x..y" shows.
    for (const char* bad : {"", "../x", "a/b", "a\\b", "..", "x..y"})
        EXPECT_FALSE(history::IsBareFileStem(bad)) << bad;
    EXPECT_TRUE(history::IsBareFileStem("{11111111-2222-4333-8444-555555555555}"));
    EXPECT_FALSE(history::IsOpenableDocument(folder())) << "a folder";
    EXPECT_FALSE(history::IsOpenableDocument(folder() + "missing.pdf"));
}

TEST_F(HistoryActionsTest, DetailsShowTheReceiptNumber)
{
    history::THistoryLine l = line(7);
    history::ShowHistoryDetails(l);
    EXPECT_TRUE(infos().empty()) << "no receipt number";
    l.items["sqnr"] = "4711";
    history::ShowHistoryDetails(l);
    ASSERT_EQ(infos().size(), 1u);
    EXPECT_EQ(infos()[0], "Beleg: 4711");
}

// ---- deleting lines ----

class HistoryDeleteTest : public HistoryActionsTest
{
protected:
    // The key's rows in a grid as the page fills it; rows first..last selected.
    void fillGrid(int first, int last)
    {
        const auto shown = rows(4, K);
        grid.setColCount(history::kHistoryColumnCount);
        // One row more than there are lines, because row 0 is the heading. Line i of the list
        // therefore stands in grid row i + 1.
        grid.setRowCount(static_cast<int>(shown.size()) + 1);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            for (int col = 0; col < history::kHistoryColumnCount; ++col)
                grid.setCell(col, row, shown[i].cells[static_cast<std::size_t>(col)]);
            // The reference in column 0 ties the grid row to its log line. The cells are only
            // text; the deletion finds the line by this number.
            grid.setObject(0, row, shown[i].reference);
        }
        grid.setRangeSelect(true);
        // The corners are first column, first row, last column and last row, both ends included:
        // fillGrid(2, 3) marks two rows.
        grid.setSelection({0, first, history::kHistoryColumnCount - 1, last});
    }
    std::vector<std::string> fileLines() { return historyLines(2025); }

    TGridCells grid{history::kHistoryColumnCount, 2, 0, 1};
};

// A deleted line is blanked in the log and not removed. References count lines, so removing one
// would shift those behind it and make them point to the wrong entries.
TEST_F(HistoryDeleteTest, ConfirmedLinesAreEmptiedAndLaterReferencesStay)
{
    fillGrid(2, 3); // the two renames
    const std::size_t count = fileLines().size();
    std::string later;
    // Keeps the text of a line behind the deleted ones, to be compared after the deletion under
    // the same reference.
    GetHistoryLine(later, ref(16));
    dialogs.answer(mrYes);
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 2);
    EXPECT_EQ(grid.cell(1, 2), "");
    // The reference goes along with the text, so an emptied row no longer leads to a log line.
    EXPECT_EQ(grid.object(0, 3), 0);
    EXPECT_EQ(grid.cell(1, 1), "Neu");
    EXPECT_EQ(grid.cell(1, 4), "Inventur");
    EXPECT_EQ(fileLines().size(), count);
    std::string line;
    GetHistoryLine(line, ref(1));
    EXPECT_EQ(line, "");
    GetHistoryLine(line, ref(16));
    EXPECT_EQ(line, later);
    EXPECT_EQ(column(rows(4, K), 1).size(), 12u) << "a new search no longer shows them";
}

TEST_F(HistoryDeleteTest, RefusalsLeaveLogAndRowsAlone)
{
    const std::size_t count = fileLines().size();
    // Without a row.
    fillGrid(2, 2);
    // Takes away the marked range and puts the current row on the heading, so there is no data row
    // left that could count as selected.
    grid.setSelection({});
    grid.setRow(0);
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 0);
    ASSERT_EQ(errorTexts().size(), 1u);
    EXPECT_EQ(errorTexts()[0], history::HistoryText(history::kTextNoRowsMarked));
    // Not confirmed.
    fillGrid(2, 2);
    dialogs.answer(mrCancel);
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 0);
    EXPECT_EQ(dialogs.last().text, history::HistoryText(history::kTextReallyDelete));
    // Without the right to change master data.
    gUserAuth->SetAllLevels(UaNo);
    const std::size_t asked = dialogs.requests().size();
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 0);
    EXPECT_GT(dialogs.requests().size(), asked) << "the refusal is shown";
    // The last dialog is not the question about deleting, so the refusal is what the user was
    // shown.
    EXPECT_NE(dialogs.last().text, history::HistoryText(history::kTextReallyDelete));
    EXPECT_EQ(grid.cell(1, 2), "Umbenannt");
    EXPECT_EQ(fileLines().size(), count);
    std::string line;
    GetHistoryLine(line, ref(1));
    EXPECT_NE(line, "");
}

// A second workstation holding the write access.
class HistoryStation : public testsupport::LineChild
{
public:
    // Starts the helper program on the same data file, with a user and a workstation name of its
    // own. It is a separate process, so the write access is contested as between two real
    // stations.
    explicit HistoryStation(const std::string& dataFile)
        : LineChild(std::string(TEST_PROGS_DIR) + "/handover_station", {dataFile, "bert", "pc2"})
    {
    }
};

TEST_F(HistoryDeleteTest, ARefusedWriteAccessEmptiesNoRow)
{
    fillGrid(2, 3);
    // The whole file is compared byte by byte at the end, which also catches a change that would
    // leave the number of lines the same.
    const std::string before = testsupport::readFileBytes(logFile(2025));
    HistoryStation bert(dataFile());
    ASSERT_EQ(bert.send("open"), "open 1");
    // The station must hold the write access before the deletion begins, otherwise the deletion
    // would go through.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    dialogs.answer(mrYes);
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 0);
    ASSERT_FALSE(errorTexts().empty());
    EXPECT_EQ(errorTexts().back(), MiniDBText(15)) << "the question closed without Try again: nothing saved";
    EXPECT_EQ(grid.cell(1, 2), "Umbenannt");
    EXPECT_EQ(grid.cell(1, 3), "Umbenannt");
    // The reference is still there as well, so the user can try the same rows again once the other
    // station is done.
    EXPECT_EQ(grid.object(0, 2), ref(1));
    EXPECT_EQ(testsupport::readFileBytes(logFile(2025)), before);
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(HistoryDeleteTest, OneDeletionTouchesOneYear)
{
    // Adds a single line to the log of 2024, so the key's history now spans two files.
    trans(2, "2024-12-30 09:00", 0, P, 1);
    const std::size_t lines2025 = fileLines().size();
    const auto shown = rows(4, K);
    // The list starts with the oldest line. This fixes the grid below: row 1 belongs to 2024 and
    // row 2 to 2025.
    ASSERT_EQ(shown.front().reference, HistoryReference(2024, 1));
    grid.setColCount(history::kHistoryColumnCount);
    grid.setRowCount(3);
    grid.setCell(1, 1, "old");
    grid.setObject(0, 1, shown[0].reference);
    grid.setCell(1, 2, "new");
    grid.setObject(0, 2, shown[1].reference);
    grid.setRangeSelect(true);
    grid.setSelection({0, 1, history::kHistoryColumnCount - 1, 2});
    dialogs.answer(mrYes);
    // Two rows are marked, but one is counted and emptied.
    EXPECT_EQ(history::DeleteSelectedHistoryRows(grid), 1);
    // Rows are visited from the last up: the 2025 row decides the year, the 2024 row stays.
    EXPECT_EQ(grid.cell(1, 2), "");
    EXPECT_EQ(grid.cell(1, 1), "old");
    EXPECT_EQ(historyLines(2024).size(), 1u);
    // The number of lines in 2025 is unchanged because the deleted line stays behind as an empty
    // one.
    EXPECT_EQ(fileLines().size(), lines2025);
}

} // namespace
