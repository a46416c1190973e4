// The states in which a data file is not saved, and what the user is told of them: a file damaged, unreadable or gone,
// one with further names, and one whose name leads to another file now.
#include "store/MiniDBUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBTexts.h"

#include "platform/FileIdentity.h"

namespace
{

TNameMovedHandler& nameMovedHandler()
{
    static TNameMovedHandler handler;
    return handler;
}

} // namespace

ReloadResult TMiniDB::refuseUnreadableFile(Status st)
{
    // Saving is disabled from now on; the message comes once, not at every later attempt to read.
    logStatus(4, st, "DB.reloadDB()", "(DB kept)", m_fileName);
    if (!m_loadError)
        showErrorWhenFree(getLoadErrorText());
    m_loadError = true;
    return ReloadResult::LoadError;
}

bool TMiniDB::refuseSeveralNames(bool tell)
{
    if (hardLinkCount(fileItself()) < 2)
        return false;
    if (m_loadState != kLoadOk)
        return true;
    m_loadState = kSeveralNames;
    logStatus(4, Status::Error, "DB.reloadDB()", "SaveDisabled=TRUE (the file has further names)", fileItself());
    // A save tells it as its refusal.
    if (tell)
        showErrorWhenFree(getLoadErrorText());
    return true;
}

void TMiniDB::allowSavingWithOneName()
{
    // No station saved it meanwhile by any of its names: what is held is the file as it is.
    if (m_loadState != kSeveralNames || hardLinkCount(fileItself()) != 1)
        return;
    m_loadState = kLoadOk;
    logStatus(2, Status::Ok, "DB.reloadDB()", "(the file has one name again: saving on)", fileItself());
}

std::string TMiniDB::faultRefusalText() const
{
    // The name leading elsewhere was said when it was found, with what follows: the save names its file.
    return m_loadState == kNameMoved ? MiniDBText(1) + "\r" + m_fileName : getLoadErrorText();
}

bool TMiniDB::refuseMovedName()
{
    if (m_loadState == kNameMoved)
        return true;
    const std::string elsewhere = m_opened.nameLeadsElsewhere();
    if (elsewhere.empty())
        return false;
    m_loadState = kNameMoved;
    m_movedTo = elsewhere;
    logStatus(4, Status::Error, "DB.reloadDB()", "SaveDisabled=TRUE (the name leads to " + elsewhere + ")", m_fileName);
    const std::string text = getLoadErrorText();
    if (this == MainDB && nameMovedHandler())
        nameMovedHandler()(text);
    else
        showErrorWhenFree(text);
    return true;
}

bool TMiniDB::savingRefusedForFault() const
{
    return m_loadState == kLoadFailed || m_loadState == kBadFileFormat || m_loadState == kSeveralNames ||
           m_loadState == kNameMoved;
}

void setNameMovedHandler(TNameMovedHandler handler)
{
    nameMovedHandler() = std::move(handler);
}

ReloadResult TMiniDB::refuseDamagedFile(Status reason)
{
    // Read, but damaged: it is held with saving off, and the message names the file.
    m_loadError = true;
    m_loadState = kBadFileFormat;
    logStatus(4, reason, "DB.reloadDB()", "SaveDisabled=TRUE", m_fileName);
    showErrorWhenFree(getLoadErrorText());
    return ReloadResult::LoadError;
}

ReloadResult TMiniDB::reportVanishedFile()
{
    // A file read in this session is gone (a share offline, a file moved away): keep what is held instead of
    // starting a new, empty database that the next save would write over the real one.
    logStatus(4, Status::FileNotFound, "DB.reloadDB()", {}, m_fileName);
    if (!m_missingShown) {
        m_missingShown = true;
        showErrorWhenFree(errorText(Status::FileNotFound) + "\r" + m_fileName);
    }
    return ReloadResult::NoAccess;
}

std::string TMiniDB::getLoadErrorText() const
{
    switch (m_loadState) {
    case kLoadOk:
        return {};
    case kLoadFailed:
        return MiniDBText(7) + "\r" + m_fileName;
    case kBadFileFormat:
        return MiniDBLanguageText(110) + "\r" + m_fileName;
    case kDemoState:
        return MiniDBLanguageText(100);
    case kSeveralNames:
        return MiniDBTextParam(21, m_fileName);
    case kNameMoved: {
        std::string text = MiniDBTextParam(45, m_fileName);
        lngReplacePlaceholder(text, "%2", m_movedTo);
        lngReplacePlaceholder(text, "%3", fileItself());
        return text;
    }
    default:
        return MiniDBLanguageText(98);
    }
}

std::string getLoadErrorText(const TMiniDB* db)
{
    return db ? db->getLoadErrorText() : std::string("No database assigned.");
}
