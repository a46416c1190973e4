#pragma once
// The handover panel over the scenario database, with the shipped language file, scripted message answers and
// stand-ins for the other pages: the keys, key-holders and deadlines pages record what the panel asks of them,
// and the page callbacks record which page was shown.
#include "TransferFixture.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/HandoverApply.h"
#include "handover/TransferPanel.h"
#include "shell/MainSettings.h"
#include "shell/ShellPages.h"
#include "store/CoreWords.h"
#include "shell/Services.h"
#include "shell/ReceiptPrinting.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"
#include "tables/ViewState.h"

#include <filesystem>
#include <vector>

namespace handovertest
{

// A page that records the hand-overs the handover panel makes to it.
class FakePage : public IPageView
{
public:
    std::int32_t current = 0;
    std::vector<std::int32_t> shown;
    int fills = 0;
    std::int32_t currentId() const override { return current; }
    bool showItem(std::int32_t id) override
    {
        shown.push_back(id);
        current = id;
        return true;
    }
    int fillGrid() override { return ++fills; }
};

inline std::string numberedText(int n)
{
    std::string text = lngNumberedText(n);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

class TransferPanelFixture : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        resetViewState();
        storeSession().LoggedInUserId = U;
        gUserAuth->SetAllLevels(UaYesAll);
        m_savedEnv = gLngEnv;
        gLngEnv = &m_env;
        m_savedLang = gUserLangId;
        gUserLangId = lngGerman;
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(m_env));
        InitCoreWords();
        m_savedSigPad = SigPadEnabled;
        SigPadEnabled = false;
        auto& callbacks = pageCallbacks();
        m_savedCallbacks = callbacks;
        callbacks.showPage = [this](int page, bool) {
            shownPages.push_back(page);
            current = page;
        };
        callbacks.currentPage = [this] { return current; };
        callbacks.database = [this] { return &db; };
        SetPageFrame(pgKeys, &keysPage);
        SetPageFrame(pgPersons, &personsPage);
        SetPageFrame(pgLimits, &limitsPage);
    }
    void TearDown() override
    {
        for (int page : {pgKeys, pgPersons, pgLimits})
            SetPageFrame(page, nullptr);
        pageCallbacks() = m_savedCallbacks;
        SigPadEnabled = m_savedSigPad;
        resetViewState();
        installService<IReceiptPrinting>(nullptr);
        gLngEnv = m_savedEnv;
        gUserLangId = m_savedLang;
        TransferFixture::TearDown();
    }

    // The file and this year's history log as bytes.
    std::string snapshot()
    {
        std::string s = testsupport::readFileBytes(dataFile());
        if (std::filesystem::exists(logFile(2025)))
            s += "\n--log--\n" + testsupport::readFileBytes(logFile(2025));
        return s;
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            texts.push_back(r.text);
        return texts;
    }
    // Issues directly, as another handover before the panel's.
    bool issueDirect(std::int32_t key, TTransferEndpoint to, const std::string& marking = {})
    {
        auto direct = order(tmIssue, key, {kEndpointStock, 0}, to);
        direct->Marking = marking;
        return ExecuteTransferOrder(direct.get());
    }

    TScriptedDialogHost dialogs;
    TScopedDialogHost host{&dialogs};
    FakePage keysPage;
    FakePage personsPage;
    FakePage limitsPage;
    std::vector<int> shownPages;
    int current = pgKeys;

private:
    TLngEnvironment m_env;
    TLngEnvironment* m_savedEnv = nullptr;
    TLngId m_savedLang = 0;
    bool m_savedSigPad = true;
    TPageCallbacks m_savedCallbacks;
};

} // namespace handovertest
