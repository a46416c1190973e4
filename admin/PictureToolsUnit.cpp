#include "admin/PictureToolsUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/InstanceTemp.h"
#include "foundation/MyMetafile.h"
#include "shell/PictureHelpers.h"
#include "store/CoreLogs.h"
#include "platform/SiteRights.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

QImage NewFilledBitmap(int width, int height, std::uint32_t colour)
{
    QImage bitmap(std::max(0, width), std::max(0, height), QImage::Format_RGB888);
    bitmap.fill(QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                       static_cast<int>((colour >> 16) & 0xFF)));
    return bitmap;
}

namespace
{

// The reader refuses a picture beyond its allocation limit instead of taking the memory; its own default (128 MB)
// would refuse a scanned plan of 8000 x 6000 pixels.
void setReaderLimit()
{
    QImageReader::setAllocationLimit(kPictureReaderLimitMb);
}

} // namespace

QImage LoadPictureFile(const std::string& fileName, std::string* reason)
{
    if (fileName.empty())
        return {};
    setReaderLimit();
    QImageReader reader(QString::fromStdString(fileName));
    reader.setAutoTransform(false);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        const std::string why = LogPictureRefused(fileName);
        if (reason)
            *reason = why;
        return {};
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage ResizePercent(const QImage& picture, int percent)
{
    if (picture.isNull())
        return {};
    percent = std::clamp(percent, 1, 1000);
    const int width = std::max(4, static_cast<int>(static_cast<std::int64_t>(picture.width()) * percent / 100));
    const int height = std::max(4, static_cast<int>(static_cast<std::int64_t>(picture.height()) * percent / 100));
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool ZoomWithinBudget(QSize picture, int percent)
{
    const std::int64_t width = std::int64_t(picture.width()) * percent / 100;
    const std::int64_t height = std::int64_t(picture.height()) * percent / 100;
    return width * height <= kZoomedPictureMaxPixels;
}

QImage PictureToBitmap(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage bitmap(picture.size(), QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    return bitmap;
}

QSize MetafileRenderSize(int width, int height)
{
    if (width < 10 || height < 10)
        return {};
    while (width < 4000 && height < 4000) {
        width *= 2;
        height *= 2;
    }
    while (width > 8000 || height > 8000) {
        width /= 2;
        height /= 2;
    }
    width *= 2;
    height *= 2;
    while (std::int64_t(width) * height > kMetafileDrawPixels) {
        width /= 2;
        height /= 2;
    }
    if (width < 1 || height < 1)
        return {};
    return {width, height};
}

namespace
{

// The status log lives only in memory: why a metafile gave no picture (the helper missing, stopped, crashed or out of
// memory, or a file it cannot read) goes to the error log, where an administrator looks, in the user's language as
// the other picture refusals, and to the box.
QImage refusedMetafile(const std::string& why, const std::string& fileName, std::string* reason)
{
    LogError(why, fileName);
    if (reason)
        *reason = why;
    return {};
}

} // namespace

QImage LoadMetafilePicture(const std::string& fileName, std::string* reason)
{
    TMetafile metafile;
    if (const TStatusResult loaded = metafile.LoadFromFile(fileName); loaded.code != Status::Ok)
        return refusedMetafile(MetafileRefusalReason(loaded), fileName, reason);
    const QSize size = MetafileRenderSize(metafile.GetWidth(), metafile.GetHeight());
    if (size.isEmpty())
        return refusedMetafile(PictureRefusalText(TPictureRefusal::MetafileTooSmall), fileName, reason);
    // Drawn at twice the size and then halved: the averaging smooths the lines.
    QImage bitmap = NewFilledBitmap(size.width(), size.height(), 0xFFFFFF);
    if (bitmap.isNull())
        return refusedMetafile(PictureRefusalText(TPictureRefusal::MetafileNoMemory), fileName, reason);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        metafile.Draw(painter, QRect(QPoint(0, 0), size));
    }
    // The helper draws the picture only now, within its limits: a refusal is no picture, not a white one.
    if (metafile.lastDrawResult().code != Status::Ok)
        return refusedMetafile(MetafileRefusalReason(metafile.lastDrawResult()), fileName, reason);
    HalveBitmap(bitmap);
    return bitmap;
}

std::string MakeJpegFile(const std::string& fileName, std::string* reason)
{
    if (fileName.empty())
        return {};
    const std::string extension =
        QFileInfo(QString::fromStdString(fileName)).suffix().toLower().left(6).prepend('.').toStdString();
    setReaderLimit();
    if (extension.starts_with(".jp")) {
        QImage checked;
        if (LoadJpegFileChecked(fileName, checked))
            return fileName;
    }
    const QImage picture = extension == ".wmf" || extension == ".emf" ? LoadMetafilePicture(fileName, reason)
                                                                      : LoadPictureFile(fileName, reason);
    if (picture.isNull())
        return {};
    const std::string target = getTempFileName(".jpg");
    QImageWriter writer(QString::fromStdString(target), "jpeg");
    writer.setQuality(kFloorplanJpegQuality);
    if (target.empty() || !writer.write(PictureToBitmap(picture))) {
        if (!target.empty())
            QFile::remove(QString::fromStdString(target));
        const std::string why = PictureRefusalText(TPictureRefusal::JpegNotWritten);
        LogError(why, fileName);
        if (reason)
            *reason = why;
        return {};
    }
    return target;
}

bool CopyFileReplacing(const std::string& source, const std::string& target)
{
    const QString to = QString::fromStdString(target);
    if (!createFolders(QFileInfo(to).absolutePath().toStdString()))
        return false;
    QFile from(QString::fromStdString(source));
    if (!from.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes beside the target and renames on commit; a failed write leaves the target untouched.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    qint64 total = 0;
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() && from.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
        total += block.size();
    }
    // A short write (a full disk, a size limit) is not always reported by the flush: the size on disk tells.
    if (!out.flush() || out.size() != total) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // A picture of the client's: as open to its other users as its data file.
    giveMadeRightsByName(target);
    return true;
}
