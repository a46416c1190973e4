// Program entry: the shell runs the program; the feature folders join its start-up.
#include "app/Subsystems.h"
#include "shell/ui/ClavoraMain.h"

int main(int argc, char** argv)
{
    InstallSubsystems();
    return ClavoraMain(argc, argv);
}
