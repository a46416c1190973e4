// Reading a language file from disk: the file layer decodes it by its byte-order mark (UTF-8, UTF-16, else the
// ANSI code page). A UTF-16 file that does not convert comes back empty and is loaded as an empty file.
#include "foundation/LngFile.h"

#include "foundation/FileCtrl2.h"

bool readLngFileText(const std::string& fileName, std::string& text)
{
    text.clear();
    if (fileName.empty())
        return false;
    Status status = Status::Error;
    loadTextFile(text, fileName, status);
    if (!isOk(status)) {
        text.clear();
        return false;
    }
    return true;
}
