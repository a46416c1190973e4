#pragma once
// Facts about the running process that the program takes from the system.
#include <string>
#include <vector>

// The full path of the running program file; empty when the system does not tell it.
std::string executablePath();
// The command line as the program was started, without the program name, before any toolkit removed parts of it.
std::vector<std::string> processArguments();
// The login name of the effective user; empty when the user database has no entry.
std::string systemUserName();
