#pragma once
// A store seam for tests: records messages and waits, never sleeps. onWait runs at every wait (the moment another
// process or workstation could act).
#include "store/StoreUi.h"

#include <functional>
#include <string>
#include <vector>

class RecordingStoreUi : public IStoreUi {
public:
    RecordingStoreUi() { setStoreUi(this); }
    ~RecordingStoreUi() override { setStoreUi(nullptr); }

    void showPlainMessage(const std::string& text) override { plainMessages.push_back(text); }
    void showErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void showWaitPanel(QWidget*) override { ++panelsShown; }
    void hideWaitPanel() override { ++panelsHidden; }
    void pumpMessages() override { ++pumps; }
    void waitMs(int milliseconds) override
    {
        waits.push_back(milliseconds);
        if (onWait)
            onWait();
    }

    std::vector<std::string> plainMessages;
    std::vector<std::string> errorBoxes;
    std::vector<int> waits;
    int panelsShown = 0;
    int panelsHidden = 0;
    int pumps = 0;
    std::function<void()> onWait;
};
