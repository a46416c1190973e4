/*
 * Defines the two mode flags, both off at program start.
 */
#include "foundation/ProgramModes.h"

bool SandboxMode = false;
bool TimeTravelActive = false;
