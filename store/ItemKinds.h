#pragma once
// The item kinds: the byte a record keeps in its field "c". Stored in every client database, in history lines,
// link lists and templates, so the values never change. Link kinds name the kind of the linked record and use the
// same numbers.
#include <cstdint>

enum TItemKind : std::uint8_t {
    kKindUser = 1,
    kKindBuilding = 2,
    kKindDoor = 3,
    kKindKey = 4,
    kKindPerson = 5, // key holder
    kKindCylinder = 6,
    kKindGroup = 7, // key group
    kKindCabinet = 8,
    kKindKeySystem = 9,
    kKindSettings = 12, // the settings record of the client database
    kKindKeyRing = 14,
    kKindHandover = 15, // the rows of a handover import
    kKindCategory = 17,
    kKindFloor = 18,
    kKindFirstLinkedFile = 50, // 50 to 54: linked files
    kKindLastLinkedFile = 54,
    kKindFloorplan = 61,
    kKindDoorSymbol = 62,
    kKindKeyPiece = 66,
    kKindDoubleLock = 67,
    kKindPrintTemplate = 69,
    kKindPurged = 99, // a purged record's tombstone
};
