/*
 * Gives an imported marking its key piece and, when the import names a cabinet, a place in it; a
 * piece that already lies in a cabinet keeps its place.
 */
#include "handover/ImportedPieces.h"

#include "handover/MarkedCopyRecords.h"

#include <string>

namespace
{

class TImportedPieces : public IKeyPieces
{
public:
    bool PlaceImportedPiece(std::int32_t key, std::string_view marking, std::int32_t cabinet,
                            std::string_view hook) override
    {
        const std::int32_t piece = EnsureKeyPiece(key, marking);
        if (piece == 0)
            return false;
        std::int32_t placed = 0;
        std::string placedHook;
        // No cabinet to set, or one set already: success without a write.
        if (cabinet == 0 || (GetPiecePlace(piece, placed, placedHook) && placed != 0))
            return true;
        return SetPiecePlace(piece, cabinet, hook);
    }
};

} // namespace

IKeyPieces& importedPiecesService()
{
    static TImportedPieces service;
    return service;
}
