#include "foundation/GdiPlusUnit.h"

#include <QImageReader>
#include <QString>

QImage loadPictureViaGdiPlus(std::u16string_view fileName)
{
    if (fileName.empty())
        return {};
    QImageReader reader(QString::fromUtf16(fileName.data(), static_cast<qsizetype>(fileName.size())));
    // The picture as stored: orientation tags are not applied, as the former decoder did not apply them.
    reader.setAutoTransform(false);
    QImage picture;
    if (!reader.read(&picture))
        return {};
    return picture;
}
