#pragma once
// The key pieces a table import names (IKeyPieces, shell/KeyPieces.h).
#include "shell/KeyPieces.h"

IKeyPieces& importedPiecesService();
