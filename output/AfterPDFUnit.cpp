#include "output/AfterPDFUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ProgramModes.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/DoneTransfers.h"
#include "output/PrintSettingsUnit.h"
#include "platform/Paths.h"
#include "shell/UnitCV100Win.h"
#include "shell/WinHelpers.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/MiniDBUnit.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace
{

// The load state the demo data leave the database in.
constexpr int kDemoClientLoadState = 5;

TPdfSaveChooser& saveChooser()
{
    static TPdfSaveChooser chooser;
    return chooser;
}

TAfterPdfWindow& afterPdfWindow()
{
    static TAfterPdfWindow window;
    return window;
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// The extension of the document's kind as its file spells it; ".pdf" for a file that names no kind.
std::string ownExtension(const std::string& file)
{
    const std::string_view extension = kindExtensionOf(file);
    return extension.empty() ? std::string(".pdf") : std::string(extension);
}

void reportCopyFailure(const std::string& source, const std::string& target)
{
    (void)showError(errorText(Status::CannotCopyFile) + "\rFrom: " + source + "\rTo: " + target);
}

// The filed document as the done-transfers list reads it.
class TFiledOrder : public TObject, public IFiledReceipt
{
public:
    explicit TFiledOrder(const TPrintOrder& order) : m_order(order) {}
    std::string receiptDocumentNumber() const override { return DocumentNumberText(m_order.Sampler); }
    TPackedDate receiptDate() const override { return dateTimeToPacked(m_order.DocumentTime); }
    TGUID receiptPdfGuid() const override { return m_order.DocumentGuid; }
    std::int32_t receiptTransferKind() const override { return m_order.TransferMode; }

private:
    const TPrintOrder& m_order;
};

} // namespace

std::string NameWithoutGuid(std::string_view fileName)
{
    for (std::size_t open = fileName.find('{'); open != std::string_view::npos; open = fileName.find('{', open + 1)) {
        if (open + 37 >= fileName.size() || fileName[open + 37] != '}')
            continue;
        std::size_t begin = open;
        std::size_t end = open + 38;
        while (begin > 0 && fileName[begin - 1] == ' ')
            --begin;
        while (end < fileName.size() && fileName[end] == ' ')
            ++end;
        return std::string(fileName.substr(0, begin)) + std::string(fileName.substr(end));
    }
    return std::string(fileName);
}

namespace
{

// Files the order's document into the documents folder of its year: moved there (KeepResultFile) or, with
// copyOnly, copied there with the document staying where it is; either way recorded with its handovers.
TKeepResult fileResult(TPrintOrder* order, bool copyOnly)
{
    // The demo client files its receipts as a real client does: only its data file is never saved.
    const TMiniDB* db = MainDB;
    const bool demo =
        db && db->isOpen() && db->loadState() == kDemoClientLoadState && !SandboxMode && !TimeTravelActive;
    if (!order || order->ResultFile.empty() || (!demo && !CanSaveChanges()))
        return TKeepResult::Nothing;
    if (!copyOnly && !order->ResultIsTemporary)
        return TKeepResult::Closed;
    if (!isRegularFile(order->ResultFile))
        return TKeepResult::Nothing;
    const std::string target = ReceiptFileName(DocumentNumberText(order->Sampler), "", order->DocumentTime,
                                               order->DocumentGuid, order->OutputKind == kOutputWord);
    if (target.empty()) {
        (void)showError(lngNumberedText(169) + "\n" + YearDocumentsFolder(false, false));
        return TKeepResult::NoTarget;
    }
    if (sameFile(target, order->ResultFile)) {
        order->ResultIsTemporary = false;
        return TKeepResult::Kept;
    }
    const std::string source = TPrintOrder::SignedOrResultFile(order);
    if (!copyFileChecked(source, target, true, true, true)) {
        reportCopyFailure(source, target);
        return TKeepResult::CopyFailed;
    }
    if (!copyOnly) {
        deleteFileNowOrLater(source);
        if (order->ResultFile != source)
            deleteFileNowOrLater(order->ResultFile);
        order->ResultFile = target;
        order->ResultIsTemporary = false;
    }
    if (auto* transfers = dynamic_cast<TDoneTransfersList*>(order->DoneTransfers)) {
        TFiledOrder filed(*order);
        (void)transfers->doAction(1, &filed);
    }
    return TKeepResult::Kept;
}

} // namespace

TKeepResult KeepResultFile(TPrintOrder* order)
{
    return fileResult(order, false);
}

TKeepResult FileCopyOfResult(TPrintOrder* order)
{
    return fileResult(order, true);
}

TRenameResult RenameResultFile(TPrintOrder* order, std::string_view text)
{
    if (!order || order->ResultFile.empty())
        return TRenameResult::Ended;
    const std::string name = trimStr(std::string(text));
    if (name.empty())
        return TRenameResult::Ended;
    if (!isValidFileNamePart(name)) {
        (void)showErrorNumbered(201);
        return TRenameResult::Invalid;
    }
    // The file keeps its kind: its own extension typed stays as typed, another kind's ("Quittung.docx" for a PDF) is
    // replaced by its own, and any other ending belongs to the name (the date of "Liste 14.12.2026").
    const std::string own = ownExtension(order->ResultFile);
    std::string stem = name;
    std::string extension = own;
    if (const std::string_view typed = kindExtensionOf(name); !typed.empty()) {
        stem = name.substr(0, name.size() - typed.size());
        if (endsWithIgnoringAsciiCase(typed, own))
            extension = std::string(typed);
    }
    const std::string guid = order->DocumentGuid.isNull() ? std::string() : guidToStr(order->DocumentGuid);
    const std::string newName = guid.empty() ? stem + extension : stem + " " + guid + extension;
    if (stem.empty() || !isValidFileNamePart(newName)) {
        (void)showErrorNumbered(201);
        return TRenameResult::Invalid;
    }
    const std::string newFile = extractFilePath(order->ResultFile) + newName;
    if (newFile == order->ResultFile)
        return TRenameResult::Ended;
    // Never over another file: Linux would replace it where the original system refuses.
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(newFile, error)) ||
        !moveFileRetry(order->ResultFile, newFile)) {
        (void)showErrorNumbered(96);
        return TRenameResult::Failed;
    }
    order->ResultFile = newFile;
    return TRenameResult::Renamed;
}

void setPdfSaveChooser(TPdfSaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

bool CopyResultTo(const std::string& source, const std::string& suggestedName, bool deleteSource)
{
    // The copy keeps the source's kind whatever name is proposed or chosen: a Word document is never stored under a
    // PDF's name.
    const std::string own = ownExtension(source);
    const std::vector<std::string> kept{own};
    const std::string suggested =
        savedFileName(suggestedName.empty() ? extractFileName(source) : suggestedName, kept, own);
    const std::string chosen = saveChooser() ? saveChooser()(suggested) : std::string();
    const std::string target = chosen.empty() ? chosen : savedFileName(chosen, kept, own);
    if (target.empty() || sameFile(target, source))
        return false;
    if (!copyFileChecked(source, target, true, true, true)) {
        reportCopyFailure(source, target);
        return false;
    }
    if (deleteSource)
        deleteFileNowOrLater(source);
    return true;
}

std::string CopySuggestedName(const TPrintOrder* order)
{
    if (!order || !order->ResultIsTemporary || order->DocumentName.empty())
        return {};
    // A list's title carries its date, whose "/" would be taken for a folder.
    std::string name;
    textToFileName(name, order->DocumentName, 200);
    if (name.empty())
        return {};
    return withFileExtension(name, extractFileExt(extractFileName(TPrintOrder::SignedOrResultFile(order))));
}

void DeleteResultFile(TPrintOrder* order)
{
    if (!order || order->ResultFile.empty())
        return;
    deleteFileNowOrLater(order->ResultFile + ".out.pdf");
    deleteFileNowOrLater(order->ResultFile);
    order->ResultFile.clear();
}

void setAfterPdfWindow(TAfterPdfWindow window)
{
    afterPdfWindow() = std::move(window);
}

void RunAfterPdfWindow(TPrintOrder*& order)
{
    if (afterPdfWindow())
        afterPdfWindow()(order);
}
