#pragma once
// The system files packed into the program file's appended sections (the group "MiscSysFiles"): the language file,
// the field catalogue and the demo tour's texts are read from there before the copies below the program folder.
#include <functional>
#include <string>

// Reads a file of a packed group of the program's appended sections; empty when there is none. Installed by the
// code that reads the sections (a start-up step of the program core); until then nothing is read from there.
using TSectionFileReader = std::function<std::string(const std::string& group, const std::string& relativePath)>;
void setSectionFileReader(TSectionFileReader reader);
// The bytes of a file of a packed group ("MiscSysFiles"); empty when the program file carries none.
std::string ReadSectionSysFile(const std::string& group, const std::string& relativePath);
