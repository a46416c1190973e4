#include "handover/ui/HandoverSetup.h"

#include "frames/FrameCylsUnit.h"
#include "frames/ui/FrameCylsView.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/PinningFormUnit.h"
#include "handover/ui/PinningFrameUnit.h"
#include "shell/MainCommands.h"

void InstallHandoverViews()
{
    // The main menu's "Zylinder ausmustern ..." runs the cylinders page's retire command.
    registerEntryPoint(entry::RetireCylinder, [](const TEntryArgs&) {
        RetireCurrentCylinder();
        return TEntryResult{true};
    });
    // The cylinders page shows the pinning through this folder's display and edits it with its editor.
    setPinningDisplayMaker([](QWidget* owner, std::function<void()> heightChanged) {
        auto* frame = new TPinningFrame(owner);
        frame->setObjectName(QStringLiteral("PinsFrame"));
        frame->OnHeightChanged = std::move(heightChanged);
        TPinningDisplay display;
        display.widget = frame;
        display.show = [frame](const std::string& pinText) { frame->ShowPinning(pinText); };
        return display;
    });
    cylinderServices().editPinning = [](std::int32_t cylinder, const std::string& pinText) {
        return EditPinning(cylinder, pinText);
    };
}
