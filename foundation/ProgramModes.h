#pragma once
// Modes of the run that the shell switches and that lower layers must respect: in sandbox mode the user works on
// a throw-away copy of a client, in time travel on a past state of the data. Neither may change the program's
// own settings.
extern bool SandboxMode;
extern bool TimeTravelActive;
