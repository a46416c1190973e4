#pragma once
// One opening of a data file: the name the user opened it by and the file that name stood for then. Every read and
// write of the opening goes to that file, whatever the name leads to later (a link to it or to its folder pointed
// elsewhere while the program runs): the name serves the messages, and tells when it now leads to another file.
#include <string>

class TOpenedFile
{
public:
    TOpenedFile() = default;
    // Fixes the file the name stands for now (see fileItselfPath). A file of the past is its name as it stands.
    TOpenedFile(std::string name, bool followLinks);

    bool empty() const { return m_name.empty(); }
    const std::string& name() const { return m_name; }
    // The file itself: the one every read and write of this opening meets.
    const std::string& file() const { return m_file; }
    // The file the name leads to now where that is not this opening's file (the name's links pointed elsewhere);
    // empty while it leads here.
    std::string nameLeadsElsewhere() const;

private:
    std::string m_name;
    std::string m_file;
    bool m_followLinks = false;
};

// Whether the name ends in a loop of symbolic links (of its own or of its folders'): it leads to no file, and
// whatever were written there would be written in place of a link.
bool isLinkLoop(const std::string& name);
