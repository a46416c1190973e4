#pragma once
// A picture class for Windows enhanced metafiles. This system has no metafile decoder: such a picture is never
// loaded, so it stays empty, draws nothing, and every attempt to read or write one answers "Not Implemented".
#include "foundation/ErrorUnit.h"

#include <iosfwd>
#include <string_view>

class QPainter;
class QRect;

class TMetafile
{
public:
    TMetafile() = default;

    // Drops its own picture; with a source, takes over the source's picture and its size in pixels.
    void Assign(const TMetafile* source);
    void Draw(QPainter& painter, const QRect& rect) const;
    bool GetEmpty() const { return true; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int pixels) { m_width = pixels; }
    void SetHeight(int pixels) { m_height = pixels; }

    [[nodiscard]] TStatusResult LoadFromFile(std::string_view fileName);
    [[nodiscard]] TStatusResult LoadFromStream(std::istream& stream);
    [[nodiscard]] TStatusResult SaveToFile(std::string_view fileName) const;
    [[nodiscard]] TStatusResult SaveToStream(std::ostream& stream) const;

private:
    int m_width = 0;
    int m_height = 0;
};
