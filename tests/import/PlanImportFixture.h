#pragma once
// A client database in a private folder for the XML and KWD import tests: this process is workstation anna@pc1,
// the clock stands at 2024-03-05 14:07:09 (UTC, the local time here), the base data folder is the test's folder
// (so the journal folder is "ImportJournal/" in it), boxes are answered by a script, the wait panels record their
// texts and can be made to report a press of their cancel button, and journal windows record the lines shown.
#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/WaitPanelUnit.h"
#include "import/ImportJournalUnit.h"
#include "import/PlanFileSeams.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/KeySystems.h"
#include "store/LogFilesLock.h"
#include "store/SaveSteps.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plantest
{

class PlanImportTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        gBaseDataFolder = folder();
        gCurrentClientEntry = nullptr;
        LoadKeySystemNames();
        setWaitPanelFactory([this](const std::string& text, const std::string& cancel) -> std::unique_ptr<IWaitPanel> {
            if (onPanel)
                onPanel(text);
            panels.push_back(text + (cancel.empty() ? "" : " [" + cancel + "]"));
            bars.emplace_back();
            return std::make_unique<Panel>(*this);
        });
        setImportJournalWindow([this](const std::vector<std::string>& lines) { journalsShown.push_back(lines); });
        db.flushCacheAndSaveDB();
    }
    void TearDown() override
    {
        setImportJournalWindow({});
        setPlanFileChooser({});
        FreeImportJournalLines();
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        resetClientRegister();
        resetSession();
        CoreModelTest::TearDown();
    }

    std::string folder() const { return dir.path().string() + "/"; }
    std::string journalFolder() const { return importJournalFolder().value_or(std::string()); }

    // A file of the test's folder with these bytes.
    std::string file(const std::string& name, const std::string& bytes)
    {
        testsupport::writeFileBytes(folder() + name, bytes);
        return folder() + name;
    }

    // Active and deleted records of a kind, in id order.
    std::vector<std::int32_t> all(std::uint8_t kind)
    {
        TItemList ids;
        (void)db.listIdsOfClass(kind, ids);
        return ids_(ids);
    }
    // The first record of the kind whose "n" is name; 0 when none.
    std::int32_t named_(std::uint8_t kind, const std::string& name)
    {
        for (std::int32_t id : all(kind))
            if (db.getField(id, "n") == name)
                return id;
        return 0;
    }
    int countNamed(std::uint8_t kind, const std::string& name)
    {
        int n = 0;
        for (std::int32_t id : all(kind))
            n += db.getField(id, "n") == name ? 1 : 0;
        return n;
    }
    std::vector<std::int32_t> links(std::int32_t id, std::uint8_t kind)
    {
        TItemList ids;
        db.getLinks(id, kind, ids);
        std::vector<std::int32_t> out = ids_(ids);
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::int32_t> sorted(std::vector<std::int32_t> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<std::int32_t> ids_(const TItemList& list)
    {
        std::vector<std::int32_t> out;
        for (TItemValue v : list)
            out.push_back(static_cast<std::int32_t>(v));
        return out;
    }

    std::vector<std::string> journalFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(journalFolder(), ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if (r.kind == kind)
                out.push_back(r.text);
        return out;
    }
    std::vector<std::string> errors() const { return boxes(TMsgDlgType::Error); }
    std::vector<std::string> infos() const { return boxes(TMsgDlgType::Information); }

    // The data file's bytes, to show that nothing was written.
    std::string dataBytes() { return testsupport::readFileBytes(db.fileName()); }

    // The import's last bar run follows its save: from 0 before the data file is written to 100 after it.
    void expectBarThroughTheSave(const std::function<bool()>& import)
    {
        // How far the last bar run had got each time a data file was written.
        std::vector<std::size_t> atDataFile;
        setSaveStepHook([this, &atDataFile](TSaveStep step) {
            if (step == TSaveStep::DataFileWritten && !bars.empty() && !bars.back().empty())
                atDataFile.push_back(bars.back().back().positions.size());
        });
        const bool imported = import();
        setSaveStepHook({});
        ASSERT_TRUE(imported);
        ASSERT_FALSE(bars.empty());
        ASSERT_FALSE(bars.back().empty());
        const BarRun& save = bars.back().back();
        EXPECT_EQ(save.max, 100);
        ASSERT_GE(save.positions.size(), 3u);
        EXPECT_EQ(save.positions.front(), 0);
        EXPECT_TRUE(std::is_sorted(save.positions.begin(), save.positions.end()));
        EXPECT_EQ(save.positions.back(), 100);
        ASSERT_FALSE(atDataFile.empty());
        EXPECT_GT(atDataFile.back(), 1u) << "the bar moved before the data file was written";
        EXPECT_LT(atDataFile.back(), save.positions.size()) << "and after it";
    }

    TScriptedDialogHost dialogs;
    // Per box asked for, how many wait panels stood open meanwhile.
    std::vector<int> panelsUnderBox;
    int openPanels = 0;
    class PanelWatch : public IDialogHost
    {
    public:
        explicit PanelWatch(PlanImportTest& test) : m_test(test) {}
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            m_test.panelsUnderBox.push_back(m_test.openPanels);
            return m_test.dialogs.execute(request);
        }

    private:
        PlanImportTest& m_test;
    };
    PanelWatch panelWatch{*this};
    TScopedDialogHost scopedHost{&panelWatch};
    std::vector<std::string> panels;
    // Per panel, its bar: each maximum set with the positions it was then moved to.
    struct BarRun {
        int max = 0;
        std::vector<int> positions;
    };
    std::vector<std::vector<BarRun>> bars;
    std::vector<std::vector<std::string>> journalsShown;
    // The boxes that only inform (a refusal, a notice) shown while a wait panel stood open; a question may ask
    // over it.
    std::vector<std::string> noticesOverAPanel() const
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < panelsUnderBox.size() && i < dialogs.requests().size(); ++i)
            if (panelsUnderBox[i] > 0 && dialogs.requests()[i].buttons.size() <= 1)
                texts.push_back(dialogs.requests()[i].text);
        return texts;
    }
    // Called as a wait panel opens, with its text.
    std::function<void(const std::string&)> onPanel;
    // The panel of the check pass reports a press of its cancel button.
    bool cancelCheckPass = false;

    // What the wait panel standing open last offers and says now.
    struct PanelNow {
        bool offersCancel = false;
        std::string text;
        bool pressed = false; // the user pressed its Cancel
    };
    PanelNow* livePanel = nullptr;
    // At the first step of a save made under a wait panel (its data file about to be written) the user presses the
    // panel's Cancel when it offers one. What the panel offered and said then; reached false when no save came.
    struct AtSave {
        bool reached = false;
        bool offeredCancel = false;
        std::string text;
    };
    AtSave cancelAtTheFirstSaveStep(const std::function<bool()>& import, bool& imported)
    {
        AtSave at;
        setSaveStepHook([this, &at](TSaveStep) {
            if (at.reached || !livePanel)
                return;
            at.reached = true;
            at.offeredCancel = livePanel->offersCancel;
            at.text = livePanel->text;
            if (livePanel->offersCancel) {
                livePanel->pressed = true;
                (void)stopRunningLoops();
            }
        });
        imported = import();
        setSaveStepHook({});
        return at;
    }

private:
    class Panel : public IWaitPanel
    {
    public:
        explicit Panel(PlanImportTest& test)
            : m_test(test), m_withCancel(!test.panels.back().empty() && test.panels.back().back() == ']'),
              m_bar(test.bars.size() - 1)
        {
            ++m_test.openPanels;
            m_now.offersCancel = m_withCancel;
            m_outer = std::exchange(m_test.livePanel, &m_now);
        }
        ~Panel() override
        {
            --m_test.openPanels;
            m_test.livePanel = m_outer;
        }
        void setText(const std::string& text) override { m_now.text = text; }
        void addCancelButton(const std::string&) override { m_now.offersCancel = true; }
        void removeCancelButton() override { m_now.offersCancel = false; }
        void setProgressMax(int n) override { m_test.bars[m_bar].push_back({n, {}}); }
        void setProgressPos(int n) override
        {
            if (m_test.bars[m_bar].empty())
                m_test.bars[m_bar].emplace_back();
            m_test.bars[m_bar].back().positions.push_back(n);
        }
        bool cancelled() const override { return (m_withCancel && m_test.cancelCheckPass) || m_now.pressed; }

    private:
        PlanImportTest& m_test;
        bool m_withCancel;
        std::size_t m_bar;
        PanelNow m_now;
        PanelNow* m_outer = nullptr;
    };
};

} // namespace plantest
