#pragma once
// Why a file or folder could not be made, opened or written, in the user's words.
#include <string>

// The cause an errno names: no rights, a read-only medium, a folder that is not there (a medium removed, a share not
// mounted), no room or quota left, an input/output error, a loop of links; any other as the system words it.
std::string FileFaultText(int error);
// "path (cause)", for a list of files that could not be written: path alone where error is 0.
std::string FileWithFaultText(const std::string& path, int error);
