#pragma once
// The stamped pieces of a key as other folders than handover/ reach them (the table import places a piece it names).
#include <cstdint>
#include <string_view>

class IKeyPieces
{
public:
    virtual ~IKeyPieces() = default;
    // The piece of the key with that marking, made when missing; with a cabinet and no cabinet on the piece yet, the
    // piece is placed in that cabinet at the hook. False when no piece could be had or the place was refused. The
    // caller holds the write access.
    virtual bool PlaceImportedPiece(std::int32_t key, std::string_view marking, std::int32_t cabinet,
                                    std::string_view hook) = 0;
};
