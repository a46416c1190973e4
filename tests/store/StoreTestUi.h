#pragma once
// The user-interface seams of the data store, scripted for tests: error boxes go to a scripted dialog host, plain
// messages to the debug sink, waits are recorded and never sleep (onWait runs at every wait: the moment another
// workstation could act), wait panels with their progress and message pumping are counted.
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/WaitPanelUnit.h"
#include "store/StoreWait.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingStoreUi
{
public:
    RecordingStoreUi() : m_host(&m_dialogs)
    {
        s_current = this;
        setDebugMessageSink([](const std::string& text) { s_current->plainMessages.push_back(text); });
        setMessagePump([] {
            ++s_current->pumps;
            s_current->pumpsHoldingInput.push_back(messagePumpHoldsInput());
        });
        setWaitPanelFactory([this](const std::string& text, const std::string&) -> std::unique_ptr<IWaitPanel> {
            ++panelsShown;
            panelTexts.push_back(text);
            return std::make_unique<Panel>(*this);
        });
        setStoreWait([this](int ms) {
            waits.push_back(ms);
            if (onWait)
                onWait();
        });
    }
    ~RecordingStoreUi()
    {
        setStoreWait({});
        setWaitPanelFactory({});
        setMessagePump(nullptr);
        setDebugMessageSink(nullptr);
        s_current = nullptr;
    }
    RecordingStoreUi(const RecordingStoreUi&) = delete;
    RecordingStoreUi& operator=(const RecordingStoreUi&) = delete;

    std::vector<std::string> errorBoxes() const { return boxes(TMsgDlgType::Error); }
    // The boxes asked for, and the queue of answers they get (empty: closed without a button).
    TScriptedDialogHost& dialogs() { return m_dialogs; }
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : m_dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    std::vector<std::string> plainMessages;
    std::vector<int> waits;
    int panelsShown = 0;
    std::vector<std::string> panelTexts;
    int panelsHidden = 0;
    int pumps = 0;
    std::vector<bool> pumpsHoldingInput; // per pump: whether the user's input stayed queued
    int progressMax = 0;
    std::vector<int> progressPositions;
    std::function<void()> onWait;

private:
    class Panel : public IWaitPanel
    {
    public:
        explicit Panel(RecordingStoreUi& ui) : m_ui(ui) {}
        ~Panel() override { ++m_ui.panelsHidden; }
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int n) override { m_ui.progressMax = n; }
        void setProgressPos(int n) override { m_ui.progressPositions.push_back(n); }
        bool cancelled() const override { return false; }

    private:
        RecordingStoreUi& m_ui;
    };

    static inline RecordingStoreUi* s_current = nullptr;
    TScriptedDialogHost m_dialogs;
    TScopedDialogHost m_host;
};
