/*
 * Shows the files linked to one record in a modal window and carries out the popup's actions on
 * the selected row. FillFilesTable walks the database links and stores the reference and entry ids
 * in each row's tags; the Selected methods read those tags back, and the click handlers work from
 * them. RecordId ties it together: it has to be set before the table is filled or an edit right is
 * checked. Handlers that change the database fill the table again afterwards, so ids taken from a
 * row should not be kept across a refill.
 */
#include "frames/ui/LinkedFilesFrameUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "frames/LinkedFilesUnit.h"
#include "tables/TableUnit.h"
#include "tables/ui/TableGridUnit.h"
#include "shell/DesktopServices.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace
{

constexpr int kDesignWidth = 975;
constexpr int kDesignHeight = 386;
constexpr int kMaxColumnWidth = 500;
constexpr int kTextDescription = 199;
constexpr int kTextFileName = 200;
constexpr int kTextOneReference = 192;
constexpr int kTextReferences = 193;
constexpr int kTextInDataFolder = 194;
constexpr int kTextOutsideDataFolder = 195;
constexpr int kTextRemoved = 271;
constexpr int kTextLastLink = 196;
constexpr int kTextDeleteFromDisk = 197;

// The texts hold line breaks as the literal characters #13#, which become a carriage return:
// "a#13#b" gives "a\rb". The search goes on one character later, just behind the inserted return.
std::string numbered(int n)
{
    std::string text = lngNumberedText(n);
    for (std::size_t at = text.find("#13#"); at != std::string::npos; at = text.find("#13#", at + 1))
        text.replace(at, 4, "\r");
    return text;
}

// Keeps the closing slash, so that the rest of the path is the bare file name: "/data/x.pdf" gives
// "/data/". A path without a slash gives an empty string.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The page whose edit right covers the record: key holders, keys and key rings, doors, all other master data.
TUserAuthIndex editRightOf(std::uint8_t kind)
{
    switch (kind) {
    case 5:
        return UserCanEditPersons;
    case 4:
    case 14:
        return UserCanEditKeys;
    case 3:
        return UserCanEditDoors;
    default:
        return UserCanEditSystems;
    }
}

} // namespace

TGridContentFrame::TGridContentFrame(QWidget* owner, QSize designSize) : TContentFrame(owner, designSize)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    Grid = new TTableGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
}

TGridContentFrame::~TGridContentFrame() = default;

TLinkedFilesFrame::TLinkedFilesFrame(QWidget* owner) : TGridContentFrame(owner, QSize(kDesignWidth, kDesignHeight))
{
    setObjectName(QStringLiteral("LinkedFilesFrame"));
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    const auto item = [this](const char* name, const QString& caption, void (TLinkedFilesFrame::*handler)()) {
        QAction* a = GridPopup->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    OpenFolder1 = item("OpenFolder1", QStringLiteral("Ordner öffnen"), &TLinkedFilesFrame::OpenFolder1Click);
    CopyToDatafolder1 = item("CopyToDatafolder1", QStringLiteral("Datei in den Datenordner kopieren"),
                             &TLinkedFilesFrame::CopyToDatafolder1Click);
    DeleteEntry1 = item("DeleteEntry1", QStringLiteral("Eintrag löschen ..."), &TLinkedFilesFrame::DeleteEntry1Click);
    // aboutToShow comes after the right click has moved the selection, so the enabled states
    // belong to the row under the mouse.
    connect(GridPopup, &QMenu::aboutToShow, this, [this] { GridPopupPopup(); });
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = Grid->rowAt(at.y());
        // Row 0 is the heading and -1 means no row under the mouse. In both cases the earlier
        // selection stays and the popup acts on that.
        if (row > 0)
            Grid->setRow(row);
        GridPopup->popup(Grid->viewport()->mapToGlobal(at));
    });
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { OpenSelectedFile(); });
    resize(kDesignWidth, kDesignHeight);
    lngRegisterForm(this, lngGerman);
}

TLinkedFilesFrame::~TLinkedFilesFrame()
{
    beginDestruction();
}

void TLinkedFilesFrame::ShowLinkedFiles(QWidget* form, std::int32_t record, const std::string& guid)
{
    // Set before anything else, because FillFilesTable() and editAllowed() read it.
    RecordId = record;
    TContentForm* contentForm = TContentForm::formOf(form);
    if (!contentForm)
        return;
    TWindowFrame* window = contentForm->NewWindowFrame(true);
    if (!window)
        return;
    // The window may be destroyed while the modal loop runs. The guard is null then, and the
    // delete at the end does nothing.
    QPointer<TWindowFrame> guard(window);
    window->footPanel()->hide();
    window->SetContent(this, false);
    // Filled before FitToContent(), so the window is measured with the real rows in the grid.
    FillFilesTable();
    window->FitToContent();
    window->SetCaption(MainDB ? MainDB->getDisplayName(record) : std::string(), lngFinal);
    contentForm->CentreFrame(window);
    if (!guid.empty())
        (void)SelectRowOfHolding(guid);
    (void)window->ShowModal(Grid);
    // The window frees its content: the frame leaves it first, its caller frees it.
    hide();
    setParent(nullptr);
    delete guard.data();
}

// Follows the links in three steps: record to date groups, group to entries, entry to references.
// Each active reference gives one row, so an entry with two active references appears twice.
// Without a database or a record the table has its heading only.
void TLinkedFilesFrame::FillFilesTable()
{
    auto* table = new TTable();
    TTableRow* heading = table->GetRow(0);
    heading->Kind = kRowHeading;
    table->FixedRows = 1;
    heading->SetCellText(0, TranslateFromGerman("Datum").Text);
    heading->SetCellText(1, numbered(kTextDescription));
    heading->SetCellText(2, numbered(kTextFileName));
    heading->SetCellText(3, TranslateFromGerman("Pfad").Text);
    if (TMiniDB* db = MainDB; db && RecordId != 0) {
        TItemList groups;
        db->getLinks(RecordId, kLinkDateGroupKind, groups);
        for (TItemValue group : groups) {
            TItemList entries;
            db->getLinks(static_cast<std::int32_t>(group), kLinkEntryKind, entries);
            for (TItemValue entryValue : entries) {
                const auto entry = static_cast<std::int32_t>(entryValue);
                TItemList references;
                db->getLinks(entry, kLinkReferenceKind, references);
                for (TItemValue referenceValue : references) {
                    const auto reference = static_cast<std::int32_t>(referenceValue);
                    if (!db->isActive(reference))
                        continue;
                    const std::int32_t file = FileOfReference(reference);
                    // The entry's own name goes first; the reference's name stands in when that is
                    // empty.
                    std::string description = db->getName(entry);
                    if (description.empty())
                        description = db->getName(reference);
                    TTableRow* row = table->GetRow(table->count());
                    // The first ten characters are the date part of an ISO time:
                    // "2024-05-17T08:30" gives "2024-05-17". An empty field is no problem for
                    // substr() at position 0.
                    row->SetCellText(0, isoDateToDisplayText(db->getField(file, "fdt").substr(0, 10)));
                    row->SetCellText(1, description);
                    row->SetCellText(2, db->getField(file, "fnp"));
                    row->SetCellText(3, DisplayFolderPath(FolderOfFile(file)));
                    // The tags are the sole tie between a row and the database. The file is not
                    // stored; it is looked up from the reference when needed.
                    row->Tag1 = reference;
                    row->Tag2 = entry;
                }
            }
        }
    }
    Grid->SetTable(table, true, true);
    Grid->AutoSizeColumns(true, kMaxColumnWidth);
}

// Compares the guid with the entry's "holg" field. An empty guid would match an entry whose field
// is empty, which is why ShowLinkedFiles() calls this for a non-empty one only.
int TLinkedFilesFrame::SelectRowOfHolding(const std::string& guid)
{
    TTable* table = Grid->table();
    if (!table || !MainDB)
        return -1;
    // Starts at 1 to pass over the heading row.
    for (int i = 1; i < table->count(); ++i) {
        if (MainDB->getField(static_cast<std::int32_t>(table->row(i)->Tag2), "holg") != guid)
            continue;
        if (i < Grid->RowCount())
            Grid->setRow(i);
        return i;
    }
    return -1;
}

// Null for the heading, for no selection and for a row beyond the table. SelectedReference() and
// SelectedEntry() turn that into 0, which the handlers take as nothing selected.
TTableRow* TLinkedFilesFrame::SelectedFilesRow() const
{
    TTable* table = Grid->table();
    const int row = Grid->Row();
    return table && row > 0 && row < table->count() ? table->row(row) : nullptr;
}

std::int32_t TLinkedFilesFrame::SelectedReference() const
{
    const TTableRow* row = SelectedFilesRow();
    return row ? static_cast<std::int32_t>(row->Tag1) : 0;
}

std::int32_t TLinkedFilesFrame::SelectedEntry() const
{
    const TTableRow* row = SelectedFilesRow();
    return row ? static_cast<std::int32_t>(row->Tag2) : 0;
}

std::int32_t TLinkedFilesFrame::SelectedFile() const
{
    return FileOfReference(SelectedReference());
}

std::string TLinkedFilesFrame::SelectedFilePath() const
{
    return FullPathOfFile(SelectedFile());
}

bool TLinkedFilesFrame::editAllowed() const
{
    // Without a signed-on user object or a database the answer is no, and no right is looked up.
    if (!gUserAuth || !MainDB)
        return false;
    return !gUserAuth->RightDeniedFor(editRightOf(MainDB->getClass(RecordId)), RecordId, false);
}

void TLinkedFilesFrame::OpenSelectedFile()
{
    const std::string path = SelectedFilePath();
    if (path.empty())
        return;
    if (!isRegularFile(path)) {
        (void)showFileNotFound(path);
        return;
    }
    // The opener is a replaceable function; when none is set, the double click has no effect.
    if (const auto& open = desktopServices().openAddress)
        (void)open(path);
}

void TLinkedFilesFrame::GridPopupPopup()
{
    const std::int32_t file = SelectedFile();
    const std::int32_t folder = FolderOfFile(file);
    OpenFolder1->setEnabled(file != 0);
    DeleteEntry1->setEnabled(file != 0);
    // Copying needs a known folder that lies outside the data folder. Edit rights play no part
    // here: the click handlers check them, so an enabled item can still be refused.
    CopyToDatafolder1->setEnabled(folder != 0 && !IsInDataFolder(folder));
}

void TLinkedFilesFrame::OpenFolder1Click()
{
    const std::int32_t file = SelectedFile();
    const std::string path = FullPathOfFile(file);
    if (path.empty() || !MainDB)
        return;
    // For a missing file the user gets the message and then the folder it should be in, as there
    // is nothing to select there.
    if (!isRegularFile(path)) {
        (void)showFileNotFound(path);
        (void)ExploreFolder(folderOf(path));
        return;
    }
    std::string text;
    const int references = MainDB->countLinks(file, kLinkReferenceKind);
    // One reference has its own wording, several put their number into the text, and with none the
    // message consists of the location sentence alone.
    if (references == 1)
        text = numbered(kTextOneReference) + "\r";
    else if (references > 1)
        text = lngNumberedText1(kTextReferences, std::to_string(references)) + "\r";
    text += numbered(IsInDataFolder(FolderOfFile(file)) ? kTextInDataFolder : kTextOutsideDataFolder);
    (void)showInfo(text);
    (void)ExploreSelectFile(path);
}

void TLinkedFilesFrame::CopyToDatafolder1Click()
{
    const std::int32_t file = SelectedFile();
    if (file == 0 || !editAllowed())
        return;
    (void)CopyFileToDataFolder(file);
    // Runs whatever the copy returned, so the path column shows what the database holds now.
    FillFilesTable();
}

// Deletes the selected reference, then the file record if no other reference uses it, and last, on
// request, the file on disk. A file with two references loses one here and stays on disk without a
// question. No call here deletes the entry record itself.
void TLinkedFilesFrame::DeleteEntry1Click()
{
    const std::int32_t entry = SelectedEntry();
    const std::int32_t reference = SelectedReference();
    if (entry == 0 || reference == 0 || !MainDB || !editAllowed())
        return;
    TMiniDB& db = *MainDB;
    // Looked up first, since the deleted reference can no longer lead to the file.
    const std::int32_t file = FileOfReference(reference);
    if (!db.deleteRecordLocked(reference))
        return;
    ProcessMessagesCounted();
    // Read while the file record still exists; the question and the removal below need the path
    // after the record is gone.
    const std::string path = FullPathOfFile(file);
    // The order of the conditions matters: the record is deleted only when the path is known and
    // no reference is left, and the question is asked only when that deletion succeeded.
    if (!path.empty() && !db.hasLinks(file, kLinkReferenceKind) && db.deleteRecordLocked(file)) {
        // Takes the removed row out of the grid before the question appears over it.
        FillFilesTable();
        const std::string name = path.substr(folderOf(path).size());
        const std::string text = numbered(kTextRemoved) + "\r\r" + numbered(kTextLastLink) + "\r\r" + name + "\r" +
                                 "in " + folderOf(path) + "\r\r" + numbered(kTextDeleteFromDisk);
        // Only answer 2, the delete button, touches the disk; every other result keeps the file.
        if (taskDialog3(this, text, lngTranslated("Keep file", lngEnglish),
                        lngTranslated("Delete file from disk", lngEnglish), "", false) == 2) {
            std::error_code error;
            // With an error code remove() does not throw. It returns false without an error when
            // the file was already gone, so that case is reported too.
            if (!std::filesystem::remove(path, error) || error)
                ShowDeleteFailedInfo(path);
        }
    }
    // Also covers the paths on which the file record stayed and the table was not filled above.
    FillFilesTable();
}

void ShowLinkedFilesWindow(QWidget* form, std::int32_t record, const std::string& guid)
{
    if (!form || record == 0)
        return;
    // The form is the first parent, so the frame has an owner even if no window can be made.
    // ShowLinkedFiles() returns after the modal window has closed and has taken the frame out of
    // it by then, so the delete frees it exactly once.
    auto* frame = new TLinkedFilesFrame(form);
    frame->ShowLinkedFiles(form, record, guid);
    delete frame;
}
