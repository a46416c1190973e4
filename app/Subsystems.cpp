#include "app/Subsystems.h"

#include "app/HeldKeysSource.h"
#include "frames/PersonsViewAccess.h"
#include "frames/ui/FramesSetup.h"
#include "handover/ui/HandoverSetup.h"
#include "output/ui/OutputPrintService.h"
#include "output/ui/OutputSetup.h"
#include "shell/PersonsListing.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ui/ClavoraMain.h"

namespace
{

// Runs once the shell's own services and views exist; each feature folder adds its installer here.
void installFeatureFolders()
{
    InstallFramesViews();
    InstallHandoverViews();
    InstallOutputViews();
    // The services the feature folders offer each other.
    static TOutputReceiptPrinting receiptPrinting;
    installService<IReceiptPrinting>(&receiptPrinting);
    installService<IPersonsListing>(&personsListing());
    // The key-holders page's held-keys grid (the lending overview's table).
    installHeldKeysSource();
}

} // namespace

void InstallSubsystems()
{
    setSubsystemInstaller(&installFeatureFolders);
}
