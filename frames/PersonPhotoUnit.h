#pragma once
// Key-holder photos without widgets: the program-wide photo store ("Persons.bdb" in the client's "Images"
// folder, opened on first need and closed at log-out), how a picture is prepared for storage (at most 600 x 500
// pixels, a JPEG whose quality drops in steps of 5 until it fits its size budget) and how a stored block is read
// back (scrambled per person; a block that is a plain JPEG already is taken as it stands).
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TBinDatabase;

inline constexpr int kPhotoMaxWidth = 600;
inline constexpr int kPhotoMaxHeight = 500;
inline constexpr int kPhotoFirstQuality = 95;
inline constexpr int kPhotoLastQuality = 20;
inline constexpr int kPhotoQualityStep = 5;

// Text n of the photo's table ("PersonPhoto"), translated, with CR line breaks.
std::string PersonPhotoText(int n);

// The largest factor up to 1 that fits width x height into the box.
double FitInBoxScale(int width, int height, int boxWidth, int boxHeight);
// The size a picture is stored at (truncated after scaling).
QSize StoredPhotoSize(int width, int height);
// The byte budget of the stored JPEG: width x height x 0.4 + 1000, truncated.
std::int64_t PhotoJpegBudget(int width, int height);
// The quality of the stored JPEG: 95, 90, ... 20, the first whose size (sizeOf(quality)) fits the budget; 20 when
// none does.
int PhotoJpegQuality(const std::function<std::int64_t(int quality)>& sizeOf, std::int64_t budget);
// The picture made ready for storage: scaled, on white, encoded within its budget. Empty for a null picture.
QByteArray PreparePhotoJpeg(const QImage& picture);
// Positions 7 to 10 (counting from 1) read "JFIF".
bool IsPlainJfif(std::string_view bytes);

// The store's file; empty when the client has no data path.
std::string PhotoStoreFileName();
// True when the store is open. With create, or when the file exists, the store object is made and opened; a
// failed open leaves the object closed, and later calls answer false until ClosePhotoStore.
bool OpenPhotoStore(bool create);
// Frees the store (writing pending changes); at log-out and program end.
void ClosePhotoStore();
// The open store, or null.
TBinDatabase* PhotoStore();

// The person's photo; false (picture null) without store, block or a decodable JPEG.
bool LoadPersonPhoto(std::int32_t person, QImage& picture);
bool HasPersonPhoto(std::int32_t person);
// Stores the prepared picture as the person's scrambled block and writes the store.
bool StorePersonPhoto(std::int32_t person, const QImage& picture);
// Frees the person's block; flush: write the store now (otherwise at its next flush or close).
bool DeletePersonPhoto(std::int32_t person, bool flush);

enum class TAddPhotoStart {
    Denied,    // no right to edit persons
    SaveFirst, // a new person not yet saved: text 20 was shown
    NoPerson,  // nothing current
    NoStore,   // text 21 was shown
    Ready,     // the file dialog may open
};
// AddPhoto1Click up to the file dialog.
TAddPhotoStart StartAddPhoto(std::int32_t currentId, int editState);
// AddPhoto1Click after the dialog: core text 104 for a file that cannot be read.
bool AddPhotoFromFile(std::int32_t person, const std::string& fileName);

struct TPhotoPopupLook {
    bool add = false;
    bool copy = false;
    bool remove = false;
};
TPhotoPopupLook PhotoPopupPopup(std::int32_t currentId);
// DelPhoto1Click: asks text 23, then frees the block and writes the store.
bool DelPhoto1Click(std::int32_t currentId);
