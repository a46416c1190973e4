#pragma once
// What long-running logic sees of the wait panel: a message, an optional progress bar and an optional cancel
// button laid over a window. The widget layer installs the factory; without one the panel is a silent stand-in.
#include <functional>
#include <memory>
#include <string>

class IWaitPanel
{
public:
    virtual ~IWaitPanel() = default;
    virtual void setText(const std::string& message) = 0;
    virtual void addCancelButton(const std::string& caption) = 0;
    virtual void setProgressMax(int n) = 0; // negative counts as 0
    virtual void setProgressPos(int n) = 0;
    // Read by the working loop after letting messages run (ProcessMessagesCounted).
    virtual bool cancelled() const = 0;
};

// message, cancel caption (empty: no button). The panel goes when the returned object is destroyed.
using TWaitPanelFactory = std::function<std::unique_ptr<IWaitPanel>(const std::string&, const std::string&)>;

void setWaitPanelFactory(TWaitPanelFactory factory);
// Never null: without a factory a panel that shows nothing and is never cancelled.
std::unique_ptr<IWaitPanel> openWaitPanel(const std::string& message, const std::string& cancelCaption = {});
