/*
 * Finds, creates and places the records of single marked copies of a key, and merges them with
 * holdings and stamp markings into a list of lines. A piece keeps its marking in "emb", its key in
 * "prt", the key's class in "prc" and its hook in "po"; its cabinet is a link. Place lookups can
 * fall back from the piece to its key. In TUniquePiecesList the lines point at holdings owned by
 * Holders, so the lines must be cleared before Holders is released or replaced.
 */
#include "handover/MarkedCopyRecords.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "handover/TransferTexts.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"
#include "store/StockUnit.h"

namespace
{

std::string trimmedRecordText(std::string_view text)
{
    return std::string(trimBlanks(text));
}

// "prt" of a piece as a key id; 0 when it is none or below 1.
std::int32_t keyOfPiece(TMiniDB& db, std::int32_t piece)
{
    return recordtext::idOf(db.getField(piece, "prt"));
}

} // namespace

// Compares the trimmed marking in upper case, so " a12 " finds the piece "A12"; the first match
// among the key's links wins. 0 means no match, a blank marking, key 0 or no open database.
std::int32_t FindKeyPiece(std::int32_t key, std::string_view marking)
{
    TMiniDB* db = transfer::openDatabase();
    const std::string wanted = upperCaseQuick(trimmedRecordText(marking));
    if (!db || key == 0 || wanted.empty())
        return 0;
    TItemList pieces;
    db->getLinks(key, kKindKeyPiece, pieces);
    for (TItemValue value : pieces) {
        const auto piece = static_cast<std::int32_t>(value);
        if (upperCaseQuick(db->getField(piece, "emb")) == wanted)
            return piece;
    }
    return 0;
}

std::int32_t EnsureKeyPiece(std::int32_t key, std::string_view marking)
{
    const std::string emb = trimmedRecordText(marking);
    TMiniDB* db = transfer::openDatabase();
    if (!db || key == 0 || emb.empty())
        return 0;
    // An existing piece is returned without asking for write access.
    if (const std::int32_t found = FindKeyPiece(key, emb))
        return found;
    const std::uint8_t kind = db->getClass(key);
    transfer::TFreshWriteAccess access;
    if (!access.db())
        return 0;
    // Another workstation may have made the piece before we got the access.
    if (const std::int32_t found = FindKeyPiece(key, emb))
        return found;
    // Declared after the access, so it ends first and the new record is saved while the access is
    // still held.
    TUpdateBracket update(*db);
    const std::int32_t piece = db->newRecord(kKindKeyPiece);
    if (piece == 0)
        return 0;
    db->setField(piece, "emb", emb);
    db->setField(piece, "prc", std::to_string(kind));
    db->setField(piece, "prt", std::to_string(key));
    // Both directions are needed: FindKeyPiece reaches the piece through this link, keyOfPiece
    // reaches the key through "prt".
    db->link(key, piece, kind, kKindKeyPiece);
    return piece;
}

std::unique_ptr<TItemList> KeyPieces(std::int32_t key)
{
    auto pieces = std::make_unique<TItemList>();
    if (TMiniDB* db = transfer::openDatabase(); db && key != 0)
        db->getLinks(key, kKindKeyPiece, *pieces);
    return pieces;
}

// True means the piece could be read, not that it has a place: an unplaced piece gives true with
// cabinet 0, so callers must look at the cabinet. Both outputs are cleared even on failure.
bool GetPiecePlace(std::int32_t piece, std::int32_t& cabinet, std::string& hook)
{
    cabinet = 0;
    hook.clear();
    TMiniDB* db = transfer::openDatabase();
    if (!db || piece == 0)
        return false;
    cabinet = db->firstLink(piece, kKindCabinet);
    hook = db->getField(piece, "po");
    return true;
}

bool SetPiecePlace(std::int32_t piece, std::int32_t cabinet, std::string_view hook)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || piece == 0)
        return false;
    // A ticket of our own inside the caller's access: a refusal returns only this one, the caller ends its own.
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    // Link and hook are saved together when the bracket ends (or the caller's, when it holds one).
    TUpdateBracket update(*db);
    // The link goes first; when it is refused the hook is not written either.
    if (!db->setSingleLink(piece, cabinet, kKindKeyPiece, kKindCabinet, access.ticket())) {
        access.markReturned(); // the refused link returned the ticket already
        return false;
    }
    db->setField(piece, "po", hook);
    return true;
}

// The cabinet is input and output: 0 asks for the key's only cabinet and fails if there is none,
// another value asks for the hook in that cabinet. True may still come with an empty hook.
bool GetKeyPlace(std::int32_t key, std::int32_t& cabinet, std::string& hook)
{
    hook.clear();
    TMiniDB* db = transfer::openDatabase();
    if (!db || key == 0)
        return false;
    const std::int32_t single = db->onlyLink(key, kKindCabinet);
    if (cabinet == 0) {
        if (single == 0)
            return false;
        cabinet = single;
    }
    // "cabpos" belongs to the only cabinet. For any other one, or when it is empty, the hook comes
    // from the link to the cabinet.
    if (cabinet == single)
        hook = db->getField(key, "cabpos");
    if (hook.empty())
        hook = db->getLinkAttr(key, cabinet, "po");
    return true;
}

void GetPiecePlaceOrKey(std::int32_t piece, std::int32_t& cabinet, std::string& hook)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || piece == 0)
        return;
    // GetPiecePlace overwrites the cabinet, so the caller's choice is kept for a piece without
    // one. Example: asked for 9, a piece in cabinet 4 without a hook gets the key's hook in 4; a
    // piece without a cabinet gets the one in 9.
    const std::int32_t asked = cabinet;
    (void)GetPiecePlace(piece, cabinet, hook);
    if (!hook.empty())
        return;
    if (cabinet == 0)
        cabinet = asked;
    (void)GetKeyPlace(keyOfPiece(*db, piece), cabinet, hook);
}

// ---- one line ----

void TUniquePieces_LineInfo::OwnHolding()
{
    // From here on the line has its own copy, and changes no longer reach the holder list. A
    // second call does nothing; if no copy comes back, the line goes on observing the original.
    if (OwnsHolding || !Holding)
        return;
    m_ownedHolding = Holding->Clone();
    if (m_ownedHolding)
        Holding = m_ownedHolding.get();
    OwnsHolding = m_ownedHolding != nullptr;
}

bool TUniquePieces_LineInfo::GetPlace(const TUniquePieces_LineInfo* line, bool fallback, std::int32_t& cabinet,
                                      std::string& hook)
{
    hook.clear();
    if (!line)
        return false;
    // A line without a piece has a place only through its key, and so only with fallback. With a
    // piece the result is true even if no place was found.
    if (line->Piece == 0)
        return fallback && GetKeyPlace(line->Key, cabinet, hook);
    if (fallback)
        GetPiecePlaceOrKey(line->Piece, cabinet, hook);
    else
        (void)GetPiecePlace(line->Piece, cabinet, hook);
    return true;
}

// ---- the list ----

TUniquePiecesList::~TUniquePiecesList()
{
    // The lines observe holdings of the holder list: they go first.
    clear();
    Reset();
}

void TUniquePiecesList::Reset()
{
    clear();
    Key = 0;
    Holders.reset();
}

bool TUniquePiecesList::Load(std::int32_t key)
{
    Reset();
    Key = key;
    if (key == 0)
        return true;
    Holders = LoadHoldersOf(key, 0, true);
    // A holding, a piece and a stamp all marked "A1" end in one line: AddHolding looks up the
    // piece id, AddPiece then finds the line by that id, and AddMarking finds it by its marking.
    for (const auto& holding : *Holders)
        (void)AddHolding(holding.get());
    const auto pieces = KeyPieces(key);
    for (TItemValue piece : *pieces)
        (void)AddPiece(static_cast<std::int32_t>(piece));
    TStringList markings;
    FillStampList(key, markings);
    // Loading only looks: with false no piece is created for a marking that has none.
    for (int i = 0; i < markings.count(); ++i)
        (void)AddMarking(trimmedRecordText(markings[i]), false);
    return true;
}

// The exact spelling wins over the upper-case match: with lines "a1" and "A1", asking for "A1"
// gives the second.
TUniquePieces_LineInfo* TUniquePiecesList::FindByMarking(std::string_view marking) const
{
    for (int i = 0; i < count(); ++i)
        if (Line(i)->Marking == marking)
            return Line(i);
    const std::string wanted = upperCaseQuick(std::string(marking));
    for (int i = 0; i < count(); ++i)
        if (upperCaseQuick(Line(i)->Marking) == wanted)
            return Line(i);
    return nullptr;
}

TUniquePieces_LineInfo* TUniquePiecesList::FindByPiece(std::int32_t piece) const
{
    if (piece == 0)
        return nullptr;
    for (int i = 0; i < count(); ++i)
        if (Line(i)->Piece == piece)
            return Line(i);
    return nullptr;
}

TUniquePieces_LineInfo* TUniquePiecesList::append(std::unique_ptr<TUniquePieces_LineInfo> line)
{
    TUniquePieces_LineInfo* added = line.get();
    // The pointer is released only once the list has taken the line; if add refuses, the
    // unique_ptr still deletes it.
    if (add(line.get()) < 0)
        return nullptr;
    (void)line.release();
    return added;
}

TUniquePieces_LineInfo* TUniquePiecesList::AddHolding(TOwnerInfo* holding)
{
    if (!holding)
        return nullptr;
    if (!holding->copyId.empty()) {
        if (TUniquePieces_LineInfo* line = FindByMarking(holding->copyId)) {
            if (line->Holding == holding)
                return line;
            // A line carries one holding. When the line found by the marking already has another,
            // this holding gets a line of its own with the same marking.
            if (!line->Holding) {
                line->Holding = holding;
                return line;
            }
        }
    }
    auto line = std::make_unique<TUniquePieces_LineInfo>();
    line->Key = static_cast<std::int32_t>(holding->item);
    line->Marking = holding->copyId;
    line->Piece = FindKeyPiece(line->Key, line->Marking);
    line->Holding = holding;
    return append(std::move(line));
}

TUniquePieces_LineInfo* TUniquePiecesList::AddPiece(std::int32_t piece)
{
    TMiniDB* db = transfer::openDatabase();
    if (!db || piece == 0)
        return nullptr;
    if (TUniquePieces_LineInfo* line = FindByPiece(piece))
        return line;
    auto line = std::make_unique<TUniquePieces_LineInfo>();
    line->Key = Key;
    line->Marking = db->getField(piece, "emb");
    line->Piece = piece;
    return append(std::move(line));
}

TUniquePieces_LineInfo* TUniquePiecesList::AddMarking(std::string_view marking, bool create)
{
    if (marking.empty())
        return nullptr;
    if (TUniquePieces_LineInfo* line = FindByMarking(marking))
        return line;
    auto line = std::make_unique<TUniquePieces_LineInfo>();
    line->Key = Key;
    line->Marking = std::string(marking);
    // create matters only for a marking that has no line yet. If no piece can be made, the line is
    // added all the same, with Piece 0.
    line->Piece = create ? EnsureKeyPiece(Key, marking) : FindKeyPiece(Key, marking);
    return append(std::move(line));
}

void TUniquePiecesList::SortByMarking()
{
    if (count() < 2)
        return;
    // The padded upper-case key sorts "a2" before "A10" and is worked out once for each line.
    for (int i = 0; i < count(); ++i)
        Line(i)->SortKey = upperCaseQuick(padNumbersForSort(Line(i)->Marking));
    // Adjacent swaps keep lines of equal markings in their order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Repeats until a pass swaps nothing: A10, A2, A3 becomes A2, A3, A10 in the first pass,
        // and the second ends the loop.
        for (int i = 0; i + 1 < count(); ++i) {
            if (Line(i)->SortKey > Line(i + 1)->SortKey) {
                exchange(i, i + 1);
                swapped = true;
            }
        }
    }
}
