// Program entry: everything the start does lives in the shell.
#include "shell/ui/ClavoraMain.h"

int main(int argc, char** argv)
{
    return ClavoraMain(argc, argv);
}
