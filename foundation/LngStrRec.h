#pragma once
// Language ids and the record a translated text travels in, so that it is never translated a second time.
#include <cstdint>
#include <ostream>
#include <string>

using TLngId = std::uint8_t;

// Windows primary language ids (4 to 54) stand for themselves; the others are the program's own.
inline constexpr TLngId lngNone = 0;   // not yet determined; when setting a caption: the current language
inline constexpr TLngId lngGerman = 7; // the language every program text is written in
inline constexpr TLngId lngEnglish = 9;
inline constexpr TLngId lngRemark = 160; // the "//" line of a language-file block; never a translation target
inline constexpr TLngId lngUSEnglish = 161;
inline constexpr TLngId lngBrazilian = 162;
inline constexpr TLngId lngEsperanto = 163;
inline constexpr TLngId lngDeveloperEnglish = 164;
inline constexpr TLngId lngFinal = 176; // shown as it is, never translated
inline constexpr TLngId lngCurrent = 177;

struct TLngStrRec {
    std::string Text;
    TLngId Lng = lngNone; // the language Text is actually in
};

inline bool operator==(const TLngStrRec& a, const TLngStrRec& b)
{
    return a.Text == b.Text && a.Lng == b.Lng;
}

inline std::ostream& operator<<(std::ostream& out, const TLngStrRec& r)
{
    return out << '"' << r.Text << "\" (" << static_cast<int>(r.Lng) << ')';
}
