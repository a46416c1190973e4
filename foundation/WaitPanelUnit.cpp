#include "foundation/WaitPanelUnit.h"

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
