#pragma once
// A picture class for Windows metafiles (".emf" and ".wmf"). A loaded file is turned into SVG by the metafile helper
// program (libemf2svg for EMF, libwmf for WMF; see MetafileConverter.h) and drawn with Qt SVG, stretched to the
// rectangle asked for. The original bytes are kept,
// so saving writes the file back unchanged. A damaged or truncated file is refused with a status and leaves the
// picture empty.
#include "foundation/ErrorUnit.h"

#include <QByteArray>

#include <iosfwd>
#include <memory>
#include <string_view>

class QPainter;
class QRect;

class TMetafile
{
public:
    TMetafile() = default;

    // Drops its own picture; with a source, takes over the source's picture and its size in pixels.
    void Assign(const TMetafile* source);
    // Plays the picture stretched into the rectangle; nothing while empty.
    void Draw(QPainter& painter, const QRect& rect) const;
    bool GetEmpty() const { return !m_picture; }
    // Size in pixels: the picture's own size at screen resolution after loading, until set otherwise.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int pixels) { m_width = pixels; }
    void SetHeight(int pixels) { m_height = pixels; }

    [[nodiscard]] TStatusResult LoadFromFile(std::string_view fileName);
    [[nodiscard]] TStatusResult LoadFromStream(std::istream& stream);
    [[nodiscard]] TStatusResult SaveToFile(std::string_view fileName) const;
    [[nodiscard]] TStatusResult SaveToStream(std::ostream& stream) const;

private:
    struct TPicture {
        QByteArray original;
        QByteArray svg;
    };

    TStatusResult load(const QByteArray& bytes);
    // Leaves the picture empty and answers the result.
    TStatusResult refuse(TStatusResult result);

    // Shared between assigned copies and never changed, so it is released exactly once.
    std::shared_ptr<const TPicture> m_picture;
    int m_width = 0;
    int m_height = 0;
};
