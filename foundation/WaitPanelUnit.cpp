#include "foundation/WaitPanelUnit.h"

#include "foundation/MessagePump.h"

#include <algorithm>

namespace
{

class SilentWaitPanel : public IWaitPanel
{
public:
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int) override {}
    bool cancelled() const override { return false; }
};

TWaitPanelFactory& factory()
{
    static TWaitPanelFactory f;
    return f;
}

} // namespace

void setWaitPanelFactory(TWaitPanelFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<IWaitPanel> openWaitPanel(const std::string& message, const std::string& cancelCaption)
{
    if (factory())
        if (auto panel = factory()(message, cancelCaption))
            return panel;
    return std::make_unique<SilentWaitPanel>();
}

TWorkProgress panelProgress(IWaitPanel* panel)
{
    if (!panel)
        return {};
    constexpr int kSteps = 100;
    panel->setProgressMax(kSteps);
    return [panel, shown = -1](std::int64_t done, std::int64_t total) mutable {
        const int share = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * kSteps / total) : 0;
        if (share <= shown)
            return;
        shown = share;
        panel->setProgressPos(share);
        ProcessMessagesWithoutInputCounted();
    };
}

TWorkProgress partOfProgress(const TWorkProgress& whole, int from, int to)
{
    if (!whole)
        return {};
    return [whole, from, to](std::int64_t done, std::int64_t total) {
        const std::int64_t part = total > 0 ? std::clamp<std::int64_t>(done, 0, total) : 0;
        const std::int64_t of = total > 0 ? total : 1;
        whole(from * of + (to - from) * part, 100 * of);
    };
}
