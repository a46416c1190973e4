#include "foundation/MyMetafile.h"

namespace
{

TStatusResult notImplemented()
{
    return {Status::Error, "Not Implemented"};
}

} // namespace

void TMetafile::Assign(const TMetafile* source)
{
    if (!source)
        return;
    m_width = source->GetWidth();
    m_height = source->GetHeight();
}

void TMetafile::Draw(QPainter&, const QRect&) const {}

TStatusResult TMetafile::LoadFromFile(std::string_view)
{
    return notImplemented();
}

TStatusResult TMetafile::LoadFromStream(std::istream&)
{
    return notImplemented();
}

TStatusResult TMetafile::SaveToFile(std::string_view) const
{
    return notImplemented();
}

TStatusResult TMetafile::SaveToStream(std::ostream&) const
{
    return notImplemented();
}
