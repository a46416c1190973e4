#pragma once
// Minimal metafiles built byte by byte: a picture of 100 x 50 pixels whose right half is a red rectangle drawn
// without an outline, the left half left undrawn.
#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace metafile_samples
{

inline void put16(QByteArray& b, std::int32_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

inline void put32(QByteArray& b, std::int64_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.append(static_cast<char>((v >> shift) & 0xFF));
}

inline void emfRecord(QByteArray& b, std::uint32_t type, std::initializer_list<std::int64_t> values)
{
    put32(b, type);
    put32(b, 8 + 4 * static_cast<std::int64_t>(values.size()));
    for (std::int64_t v : values)
        put32(b, v);
}

// Device 1000 x 1000 pixels on 100 x 100 mm, frame 10 x 5 mm: 100 x 50 pixels.
inline QByteArray Emf()
{
    QByteArray records;
    emfRecord(records, 39, {1, 0 /* solid */, 0x0000FF /* red */, 0}); // create brush 1
    emfRecord(records, 37, {1});                                       // select it
    emfRecord(records, 37, {static_cast<std::int64_t>(0x80000008)});   // the stock null pen
    emfRecord(records, 43, {50, 0, 100, 50});                          // rectangle
    emfRecord(records, 14, {0, 16, 20});                               // end of file
    QByteArray b;
    put32(b, 1);
    put32(b, 88);
    for (int v : {0, 0, 99, 49, 0, 0, 1000, 500})
        put32(b, v); // bounds in pixels, frame in 0.01 mm
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, 88 + records.size());
    put32(b, 6); // records
    put16(b, 2); // handles
    put16(b, 0);
    for (int v : {0, 0, 0, 1000, 1000, 100, 100})
        put32(b, v); // no description, no palette, device size in pixels and millimetres
    return b + records;
}

inline void wmfRecord(QByteArray& b, std::uint16_t function, std::initializer_list<std::int32_t> words)
{
    put32(b, 3 + static_cast<std::int64_t>(words.size()));
    put16(b, function);
    for (std::int32_t w : words)
        put16(b, w);
}

// A placeable metafile of 100 x 50 units at 96 units per inch: 100 x 50 pixels.
inline QByteArray Wmf()
{
    QByteArray records;
    wmfRecord(records, 0x020B, {0, 0});                 // window origin
    wmfRecord(records, 0x020C, {50, 100});              // window extent (y, x)
    wmfRecord(records, 0x02FC, {0, 0x00FF, 0x0000, 0}); // solid red brush: object 0
    wmfRecord(records, 0x012D, {0});                    // select it
    wmfRecord(records, 0x02FA, {5, 0, 0, 0, 0});        // null pen: object 1
    wmfRecord(records, 0x012D, {1});                    // select it
    wmfRecord(records, 0x041B, {50, 100, 0, 50});       // rectangle (bottom, right, top, left)
    wmfRecord(records, 0x0000, {});                     // end of file
    QByteArray b;
    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7);
    for (int v : {0, 0, 0, 100, 50, 96, 0, 0})
        put16(placeable, v);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(placeable[i]) |
                                               static_cast<unsigned char>(placeable[i + 1]) << 8);
    put16(placeable, checksum);
    b += placeable;
    put16(b, 1);
    put16(b, 9);
    put16(b, 0x0300);
    put32(b, (18 + records.size()) / 2);
    put16(b, 2); // objects
    put32(b, 7); // largest record in words
    put16(b, 0);
    return b + records;
}

// The sample with a bitmap record (StretchDIB) whose bitmap header claims a size of 0: libwmf reads it for ever.
inline QByteArray WmfWithEmptyBitmapHeader()
{
    QByteArray dib;
    for (std::int64_t v : {0, 4, 4}) // header size 0, 4 x 4 pixels
        put32(dib, v);
    put16(dib, 1);  // planes
    put16(dib, 24); // bits per pixel
    for (int i = 0; i < 6; ++i)
        put32(dib, 0);
    dib.append(64, '\x55');
    QByteArray record;
    put32(record, 3 + (4 + 18 + dib.size()) / 2);
    put16(record, 0x0F43);
    put32(record, 0x00CC0020); // copy the source
    for (int w : {0, 4, 4, 0, 0, 50, 50, 0, 0})
        put16(record, w); // colour use, source height, width, y, x, target height, width, y, x
    record += dib;
    QByteArray b = Wmf();
    const qsizetype endRecord = b.size() - 6;
    b.insert(endRecord, record);
    // The header's file size and largest record, in words.
    const auto setWords = [&b](qsizetype at, std::int64_t words) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((words >> (8 * i)) & 0xFF);
    };
    setWords(22 + 6, (b.size() - 22) / 2);
    setWords(22 + 12, record.size() / 2);
    return b;
}

// A plan of many small rectangles (outlined with the default pen, 3 x 3 pixels at a pitch of 4, 500 to a row) on a
// device of 1000 x 1000 pixels on 100 x 100 mm: legal and small on disk, costly to draw. Each rectangle is one
// 24-byte record.
inline QByteArray EmfOfRectangles(int count)
{
    constexpr int kColumns = 500;
    constexpr int kPitch = 4;
    const int rows = (count + kColumns - 1) / kColumns;
    QByteArray records;
    records.reserve(static_cast<qsizetype>(count) * 24 + 20);
    for (int i = 0; i < count; ++i) {
        const int x = i % kColumns * kPitch;
        const int y = i / kColumns * kPitch;
        emfRecord(records, 43, {x, y, x + 3, y + 3});
    }
    emfRecord(records, 14, {0, 16, 20}); // end of file
    const int width = kColumns * kPitch;
    const int height = rows * kPitch;
    QByteArray b;
    put32(b, 1);
    put32(b, 88);
    for (int v : {0, 0, width - 1, height - 1, 0, 0, width * 10, height * 10})
        put32(b, v); // bounds in pixels, frame in 0.01 mm
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, 88 + records.size());
    put32(b, count + 2); // records
    put16(b, 1);         // handles
    put16(b, 0);
    for (int v : {0, 0, 0, 1000, 1000, 100, 100})
        put32(b, v); // no description, no palette, device size in pixels and millimetres
    return b + records;
}

} // namespace metafile_samples
