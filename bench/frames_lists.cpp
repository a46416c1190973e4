// The record lists of a client that the KWD import made of n sets (KwdPlan.h), with n key holders beside: one fill
// of the doors, keys and key-holder lists as the listing frame of each page runs it (the ids through the filter
// boxes, the search with its sort and quick-filter words, the list box). The client is made once per size; only
// the fills are timed.
#include "BenchClient.h"
#include "KwdPlan.h"
#include "foundation/MandantUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/SearchLikeGoogleUnit.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("lists");

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_frames_lists";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    InstallSearchLikeGoogle();
}

// The imported plan and n key holders named as people are, so that surnames repeat as quick-filter words.
class TListsClient : public bench::OpenClient
{
public:
    explicit TListsClient(int sets) : OpenClient(g_benchFolder.path() / "client", "i=1,c=12\r\ni=2,c=1\r\n")
    {
        gBaseDataFolder = folder().string() + "/";
        gCurrentClientEntry = nullptr;
        const fs::path plan = g_benchFolder.path() / "plan.kwd";
        bench::writeFile(plan, bench::kwdPlan(sets));
        imported = ok && ImportKwdPlanFile(plan.string());
        static constexpr std::array<const char*, 8> surnames = {"M\xC3\xBCller",
                                                                "Schmidt",
                                                                "Wei\xC3\x9F",
                                                                "\xC3\x96zt\xC3\xBCrk",
                                                                "Becker",
                                                                "Sch\xC3\xA4"
                                                                "fer",
                                                                "Klein",
                                                                "Wolf"};
        {
            TUpdateBracket update(db);
            for (int i = 0; i < sets; ++i)
                (void)db.newNamedRecord(kKindPerson, surnames[static_cast<std::size_t>(i) % surnames.size()],
                                        "Anna " + std::to_string(i));
        }
        db.rebuildListTexts();
    }
    bool imported = false;
};

// The listing frames of the doors, keys and key-holders pages.
class TPageLists
{
public:
    TPageLists()
    {
        const std::array<std::uint8_t, 3> kinds = {kKindDoor, kKindKey, kKindPerson};
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            m_frames[i] = std::make_unique<TListingFrame>(&m_owner);
            m_frames[i]->Configure(kinds[i], 0, 300, 600);
        }
    }
    // Fills every list once; answers the lines listed.
    int fill()
    {
        int lines = 0;
        for (const auto& frame : m_frames) {
            frame->FillList();
            lines += frame->ListBox->count();
        }
        return lines;
    }

private:
    QWidget m_owner;
    std::array<std::unique_ptr<TListingFrame>, 3> m_frames;
};

// Times fills of the three lists; with filledBefore each list was filled once before, so every timed fill is a
// refill of the same records (the step F5 repeats for every page open).
void fillPageLists(benchmark::State& state, bool filledBefore)
{
    ensureApplication();
    const int sets = static_cast<int>(state.range(0));
    TListsClient client(sets);
    if (!client.imported) {
        state.SkipWithError("import failed");
        return;
    }
    TPageLists lists;
    int lines = filledBefore ? lists.fill() : 0;
    for (auto _ : state)
        lines = lists.fill();
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_FillRecordLists(benchmark::State& state)
{
    fillPageLists(state, false);
}
BENCHMARK(BM_FillRecordLists)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond);

// F5 on pages already shown. Read the CPU column: the wall time moves with the machine's load.
void BM_RefillRecordLists(benchmark::State& state)
{
    fillPageLists(state, true);
}
BENCHMARK(BM_RefillRecordLists)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond);

} // namespace
