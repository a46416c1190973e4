#pragma once
// Individually marked copies of a key ("Kennung": a stamped running number, an engraving). Each marked copy may have
// a piece record (kind 66) that knows its marking, its key, its cabinet and hook. What is known about the copies of
// one key lies in three places: the key's holdings (each with the marking of the piece handed over), its piece
// records and its marking list "embs". TUniquePiecesList joins them into one line per copy.
//
// Every routine works on MainDB; without an open database the readers answer 0, empty or false.
#include "foundation/ListUnit.h"
#include "store/HolderLists.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TItemList;

// Piece records of kind 66: "emb" the trimmed marking, "prc" the key's kind, "prt" the key's id, "po" the hook.

// The first piece of the key whose marking equals the trimmed marking without regard to letter case; 0 when key or
// marking is empty or no piece matches.
std::int32_t FindKeyPiece(std::int32_t key, std::string_view marking);
// The piece of key and marking, made under a write access of its own (nested in a caller's) when missing. 0 when key
// or marking is empty, or when the write access was refused (the blocked-access message is shown).
std::int32_t EnsureKeyPiece(std::int32_t key, std::string_view marking);
// A new list of the key's pieces.
[[nodiscard]] std::unique_ptr<TItemList> KeyPieces(std::int32_t key);

// The piece's cabinet (its first cabinet link, 0 when none) and its hook; false for piece 0.
bool GetPiecePlace(std::int32_t piece, std::int32_t& cabinet, std::string& hook);
// Moves the piece to the cabinet (0 removes its cabinet link) and stores the hook. The caller holds the write access.
// False for piece 0 and when the piece or a cabinet is being edited at another workstation (the refusal names it);
// the hook is kept then.
bool SetPiecePlace(std::int32_t piece, std::int32_t cabinet, std::string_view hook);
// Where a key hangs without a piece record. Cabinet 0 asks for the key's only cabinet (false when it has none or
// several); the hook is the key's old "cabpos" for its only cabinet, else the link's "po". False for key 0.
bool GetKeyPlace(std::int32_t key, std::int32_t& cabinet, std::string& hook);
// The piece's place; when the piece names no hook, the place of its key (in the piece's cabinet when it has one,
// else in the cabinet asked for).
void GetPiecePlaceOrKey(std::int32_t piece, std::int32_t& cabinet, std::string& hook);

// One copy of a key.
class TUniquePieces_LineInfo : public TObject
{
public:
    // Makes the line own a clone of its holding, so that it stays valid after the list and its holder list are gone.
    void OwnHolding();
    // The copy's place: with a piece, the piece's (falling back on the key's when asked); without one, the key's
    // when asked, else false. False for no line.
    static bool GetPlace(const TUniquePieces_LineInfo* line, bool fallback, std::int32_t& cabinet, std::string& hook);

    std::int32_t Key = 0;
    std::string Marking;
    std::string SortKey; // made by TUniquePiecesList::SortByMarking
    std::int32_t Piece = 0;
    TOwnerInfo* Holding = nullptr; // owned only when OwnsHolding
    bool OwnsHolding = false;

private:
    std::unique_ptr<TOwnerInfo> m_ownedHolding;
};

// The copies of one key, one line each. Owns its lines and the key's holder list.
class TUniquePiecesList : public TObjectOwnerList
{
public:
    ~TUniquePiecesList() override;

    void Reset();
    // Fills the list from the key's holdings (lost and retired ones too), its pieces and its "embs", in that order.
    bool Load(std::int32_t key);

    TUniquePieces_LineInfo* Line(int index) const { return itemAs<TUniquePieces_LineInfo>(index); }
    // The first line with exactly that marking, else the first with that marking in other letter case.
    TUniquePieces_LineInfo* FindByMarking(std::string_view marking) const;
    TUniquePieces_LineInfo* FindByPiece(std::int32_t piece) const;

    // A holding joins the line of its marking unless that line has a holding already; a holding without marking
    // always gets a line of its own.
    TUniquePieces_LineInfo* AddHolding(TOwnerInfo* holding);
    TUniquePieces_LineInfo* AddPiece(std::int32_t piece);
    // create makes the piece record of a new line's marking.
    TUniquePieces_LineInfo* AddMarking(std::string_view marking, bool create);
    // Orders the lines by marking, digit runs compared as numbers and letters without regard to case.
    void SortByMarking();

    std::int32_t Key = 0;
    std::unique_ptr<TOwnersInfoList> Holders;

private:
    TUniquePieces_LineInfo* append(std::unique_ptr<TUniquePieces_LineInfo> line);
};
