#pragma once
// The item kinds and pages the maintenance tools name.
#include <cstdint>

inline constexpr std::uint8_t kKindUser = 1;
inline constexpr std::uint8_t kKindBuilding = 2;
inline constexpr std::uint8_t kKindDoor = 3;
inline constexpr std::uint8_t kKindKey = 4;
inline constexpr std::uint8_t kKindPerson = 5;
inline constexpr std::uint8_t kKindCylinder = 6;
inline constexpr std::uint8_t kKindGroup = 7;
inline constexpr std::uint8_t kKindCabinet = 8;
inline constexpr std::uint8_t kKindSettings = 12;
inline constexpr std::uint8_t kKindKeyRing = 14;

inline constexpr int kPageDoors = 2;
inline constexpr int kPageCylinders = 3;
inline constexpr int kPageKeys = 5;
inline constexpr int kPagePersons = 7;
