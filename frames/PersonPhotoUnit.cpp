/*
 * Keeps a person's photo in a blob store under the person's id and prepares pictures for it. A new
 * picture is shrunk onto a white bitmap, encoded as JPEG, scrambled with the id and flushed;
 * loading reverses the scrambling, but takes bytes that already look like JFIF as they are. All
 * access shares one holder, which OpenPhotoStore fills on demand and ClosePhotoStore empties.
 * PhotoStore is null unless an open has succeeded, so OpenPhotoStore has to come first.
 * StartAddPhoto and DelPhoto1Click check the right to edit persons before anything else.
 */
#include "frames/PersonPhotoUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/PictureHelpers.h"
#include "shell/UserAuthUnit.h"
#include "store/BinDatabaseUnit.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/PhotoScramble.h"

#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace
{

TLngUnitTexts& photoTexts()
{
    static TLngUnitTexts table(
        "FramePersons",
        {{20, "Bitte speichern Sie den Mitarbeiter zunächst.#13#Anschließend können Sie ein Foto hinzufügen."},
         {21, "Kein Zugriff auf die Foto-Datenbank."},
         {23, "Möchten Sie das Foto wirklich löschen?"}});
    return table;
}

struct TPhotoStoreHolder {
    std::unique_ptr<TBinDatabase> store;
    bool open = false;
};

TPhotoStoreHolder& holder()
{
    static TPhotoStoreHolder h;
    return h;
}

} // namespace

std::string PersonPhotoText(int n)
{
    std::string text = photoTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

double FitInBoxScale(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0)
        return 1.0;
    const double scale = std::min(static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height);
    return std::clamp(scale, 0.0, 1.0);
}

QSize StoredPhotoSize(int width, int height)
{
    const double scale = FitInBoxScale(width, height, kPhotoMaxWidth, kPhotoMaxHeight);
    // Truncation could bring a very flat picture to 0, for example 1000 x 1 at scale 0.5, so each
    // side is at least 1.
    return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

std::int64_t PhotoJpegBudget(int width, int height)
{
    // 0.4 bytes per pixel plus 1000: a 200 x 300 picture may take 25000 bytes. The product is
    // formed as double, so it cannot overflow int.
    return static_cast<std::int64_t>(static_cast<double>(width) * height * 0.4) + 1000;
}

// Steps down until the size fits or the last quality is reached; there the size is no longer
// measured, so the result can still exceed the budget.
int PhotoJpegQuality(const std::function<std::int64_t(int quality)>& sizeOf, std::int64_t budget)
{
    int quality = kPhotoFirstQuality;
    while (quality > kPhotoLastQuality && sizeOf(quality) > budget)
        quality -= kPhotoQualityStep;
    return quality;
}

QByteArray PreparePhotoJpeg(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QSize size = StoredPhotoSize(picture.width(), picture.height());
    QImage bitmap(size, kBitmapFormat);
    // Transparent parts of the picture come out white, since JPEG has no alpha channel.
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    return EncodeJpegWithinSize(bitmap, PhotoJpegBudget(size.width(), size.height()));
}

bool IsPlainJfif(std::string_view bytes)
{
    // The length test comes first because substr throws when it starts past the end; 10 is the 6
    // skipped bytes plus the 4 compared.
    return bytes.size() >= 10 && bytes.substr(6, 4) == "JFIF";
}

std::string PhotoStoreFileName()
{
    const std::optional<std::string> folder = ClientFolder("Images");
    return folder ? *folder + "Persons.bdb" : std::string();
}

bool OpenPhotoStore(bool create)
{
    TPhotoStoreHolder& h = holder();
    // A failed open is remembered as well: further calls answer false until ClosePhotoStore resets
    // the holder. A file that is missing without create leaves the holder empty, so a later call
    // with create can still try.
    if (h.store)
        return h.open;
    const std::string fileName = PhotoStoreFileName();
    std::error_code ec;
    if (fileName.empty() || (!create && !std::filesystem::exists(std::filesystem::path(fileName), ec)))
        return false;
    h.store = std::make_unique<TBinDatabase>();
    h.open = h.store->open(fileName);
    return h.open;
}

void ClosePhotoStore()
{
    TPhotoStoreHolder& h = holder();
    if (h.store)
        h.store->close();
    h.store.reset();
    h.open = false;
}

TBinDatabase* PhotoStore()
{
    return holder().open ? holder().store.get() : nullptr;
}

bool LoadPersonPhoto(std::int32_t person, QImage& picture)
{
    picture = QImage();
    if (person < 1 || !OpenPhotoStore(false))
        return false;
    std::string bytes;
    if (!PhotoStore()->readBlob(person, bytes) || bytes.empty())
        return false;
    if (!IsPlainJfif(bytes))
        ScramblePhotoBytes(bytes, person);
    if (!LoadJfifFromString(bytes, picture)) {
        picture = QImage();
        return false;
    }
    return true;
}

bool HasPersonPhoto(std::int32_t person)
{
    std::string bytes;
    return person > 0 && OpenPhotoStore(false) && PhotoStore()->readBlob(person, bytes) && !bytes.empty();
}

bool StorePersonPhoto(std::int32_t person, const QImage& picture)
{
    if (person < 1 || !OpenPhotoStore(true))
        return false;
    const QByteArray jpeg = PreparePhotoJpeg(picture);
    if (jpeg.isEmpty())
        return false;
    std::string bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    ScramblePhotoBytes(bytes, person);
    std::int32_t id = person;
    TBinDatabase* store = PhotoStore();
    return store->writeBlob(id, 0, 0, bytes) && store->flush();
}

bool DeletePersonPhoto(std::int32_t person, bool flush)
{
    if (person < 1 || !OpenPhotoStore(false))
        return false;
    TBinDatabase* store = PhotoStore();
    std::string bytes;
    // With no blob to read there is nothing to delete, which counts as success.
    if (!store->readBlob(person, bytes))
        return true;
    return store->deleteBlob(person) && (!flush || store->flush());
}

TAddPhotoStart StartAddPhoto(std::int32_t currentId, int editState)
{
    if (RightDenied(gUserAuth, UserCanEditPersons))
        return TAddPhotoStart::Denied;
    if (currentId == 0) {
        // Edit state 0 ends silently; any other state asks to save the person first, as the photo
        // is stored under the id.
        if (editState == 0)
            return TAddPhotoStart::NoPerson;
        (void)showInfo(PersonPhotoText(20));
        return TAddPhotoStart::SaveFirst;
    }
    if (!OpenPhotoStore(true)) {
        (void)showError(ClientFolder("Images") ? PersonPhotoText(21) : ClientPlaceMissingText());
        return TAddPhotoStart::NoStore;
    }
    return TAddPhotoStart::Ready;
}

bool AddPhotoFromFile(std::int32_t person, const std::string& fileName)
{
    QImage picture;
    if (std::string reason; !LoadPictureIntoBitmap(fileName, picture, &reason) || picture.isNull()) {
        (void)showError(PictureNotOpenedText(fileName, reason));
        return false;
    }
    return StorePersonPhoto(person, picture);
}

TPhotoPopupLook PhotoPopupPopup(std::int32_t currentId)
{
    TPhotoPopupLook look;
    look.add = currentId != 0;
    look.copy = look.remove = HasPersonPhoto(currentId);
    return look;
}

bool DelPhoto1Click(std::int32_t currentId)
{
    if (RightDenied(gUserAuth, UserCanEditPersons) || !OpenPhotoStore(false))
        return false;
    if (askYesCancel(PersonPhotoText(23)) != mrYes)
        return false;
    return DeletePersonPhoto(currentId, true);
}
