#pragma once
// A picture class for Windows metafiles (".emf" and ".wmf"). Loading has the metafile helper program (see
// MetafileConverter.h) check that the file converts and parses; Draw has it drawn onto a bitmap of the rectangle's
// size, of at most the converter limits' pixels, which is all a picture costs the program, whatever it costs to
// draw. The original bytes are kept, so saving writes the file back unchanged. A damaged or truncated file, or one
// that costs more than the helper may spend, is refused with a status and leaves the picture empty.
#include "foundation/ErrorUnit.h"

#include <QByteArray>
#include <QImage>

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
    // Plays the picture stretched into the rectangle; nothing while empty, or when the helper could not draw it
    // (lastDrawResult tells). A new size runs the helper, which lets messages run meanwhile: not for a paint event.
    void Draw(QPainter& painter, const QRect& rect) const;
    // The outcome of the last Draw with a picture: Ok, or why the helper refused to draw it.
    const TStatusResult& lastDrawResult() const { return m_drawResult; }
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
        // Its own size in pixels.
        int width = 0;
        int height = 0;
    };

    TStatusResult load(const QByteArray& bytes);
    // Leaves the picture empty and answers the result.
    TStatusResult refuse(TStatusResult result);

    // Shared between assigned copies and never changed, so it is released exactly once.
    std::shared_ptr<const TPicture> m_picture;
    // The picture drawn for the size Draw last asked for (null when the helper refused), kept for the next call with
    // that size.
    mutable QSize m_drawnFor;
    mutable QImage m_drawn;
    mutable TStatusResult m_drawResult;
    int m_width = 0;
    int m_height = 0;
};
