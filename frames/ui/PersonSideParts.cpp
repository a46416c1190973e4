// The photo and the doors and rooms lists of the key-holders page.
#include "frames/ui/PersonSideParts.h"

#include "foundation/FileDialogFilter.h"
#include "foundation/LngUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "frames/ui/FramePersonsView.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/PersonPageParts.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/ui/ModalHelpers.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace
{

// Keeps the photo and the two access lists in step with the page's current person; the page calls
// in through personShown, personCleared and its other hooks, which read currentPerson() from the
// page. The large photo and the person list take turns in one place, and whether PhotoPanel is
// hidden is the only record of which is up. Clicks and size changes of the watched widgets arrive
// in one eventFilter, which opens, closes or re-places the photo. Re-placing waits for the layout
// through a zero timer. The rows of the doors list and m_doorLines are filled together and must
// stay in the same order.
constexpr int kThumbSize = 32;
constexpr int kPhotoMargin = 20;
const QColor kPhotoPanelColour(0xFF, 0xFB, 0xF0); // cream

// A static inside the function is made at the first call, so it does not depend on the order in
// which other statics are set up. The reference lets setPhotoFileChooser replace it; an empty
// function stands for the file dialog.
TPhotoFileChooser& chooser()
{
    static TPhotoFileChooser installed;
    return installed;
}

// Writes path only when a file was accepted; after a cancel the caller's string is untouched.
bool chooseByDialog(const std::string& title, const std::string& filter, std::string& path)
{
    // It opens where the last picture was chosen.
    static TFileDialogMemory memory;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setNameFilter(QString::fromStdString(filter));
    RecallFileDialog(&dialog, memory);
    const bool chosen = ShowModalTracked(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Stands before the early return, so it sees the dialog after a cancel too.
    RememberFileDialog(&dialog, memory);
    if (!chosen)
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

// A grey head and shoulders on a pale ground.
QPixmap noPhotoPicture()
{
    QPixmap picture(kThumbSize, kThumbSize);
    picture.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xB8, 0xB8, 0xB8));
    painter.drawEllipse(QRectF(10, 4, 12, 13));
    // The shoulders are an ellipse from y = 19 to 41 on a picture 32 high, so the lower edge cuts
    // it off.
    painter.drawEllipse(QRectF(4, 19, 24, 22));
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.setBrush(Qt::NoBrush);
    // The half pixel puts the one-pixel line on pixel centres: from 0.5 to 31.5 it covers pixels 0
    // and 31 sharply, where whole numbers would smear it over two pixels under antialiasing.
    painter.drawRect(QRectF(0.5, 0.5, kThumbSize - 1, kThumbSize - 1));
    return picture;
}

// The text is read as UTF-8 because captions hold umlauts; the object name has to be plain
// Latin-1.
QLabel* sideLabel(QWidget* parent, const char* name, const char* text)
{
    auto* made = new QLabel(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text)
{
    auto* made = new QCheckBox(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QListWidget* listBox(QWidget* parent, const char* name)
{
    auto* made = new QListWidget(parent);
    made->setObjectName(QString::fromLatin1(name));
    // The view then measures one line and uses that height for the rest, so lines of different
    // heights must not be added.
    made->setUniformItemSizes(true);
    return made;
}

QAction* sideAction(QMenu* menu, const char* name, const char* text)
{
    QAction* made = menu->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

void setPhotoFileChooser(TPhotoFileChooser installed)
{
    chooser() = std::move(installed);
}

void PersonsPageLogout()
{
    // A page that was never made gives null, and dynamic_cast passes null on. The hook goes first
    // because, for these parts, it also takes the shown photo off the screen.
    if (auto* page = dynamic_cast<TFramePersonsView*>(PageFrame(pgPersons)); page && page->persons().Parts)
        page->persons().Parts->closePhotoStore();
    ClosePhotoStore(); // also when the page was never made (nothing happens when it is closed already)
}

void PersonsPageLoggedIn()
{
    // A page made later loads the list view itself; the login's refresh of all views fills the list.
    auto* page = dynamic_cast<TFramePersonsView*>(PageFrame(pgPersons));
    if (!page || !page->persons().Parts)
        return;
    page->persons().Parts->loadListView();
}

// Finds the parts because their constructor makes the page their parent; the search looks at
// direct children only.
TPersonSideParts* personSideParts(TFramePersonsView& page)
{
    return page.findChild<TPersonSideParts*>(QString(), Qt::FindDirectChildrenOnly);
}

// The page is the QObject parent and deletes the parts with its other children, unless they were
// deleted before.
IPersonPageParts* MakePersonSideParts(TFramePersonsView& page)
{
    return new TPersonSideParts(page);
}

// Only builds the widgets; the lists stay empty until personShown, personCleared or
// languageApplied runs.
TPersonSideParts::TPersonSideParts(TFramePersonsView& page) : QObject(&page), m_page(page)
{
    setObjectName(QStringLiteral("PersonSideParts"));
    buildPhoto();
    buildDoorsAndRooms();
}

// The id is ignored and the page's current person is read instead, so the page must have switched
// before this call. An open large photo stays open for the next person, and falls back to the list
// when that person has none.
void TPersonSideParts::personShown(std::int32_t)
{
    (void)ShowPersonPhoto(!m_page.PhotoPanel->isHidden());
    FillDoorsAndRooms();
}

void TPersonSideParts::personCleared()
{
    ShowNoPhoto(true);
    FillDoorsAndRooms();
}

// The summary lines of grand master keys are in the program's language.
void TPersonSideParts::languageApplied()
{
    FillDoorsAndRooms();
}

bool TPersonSideParts::deletePhoto(std::int32_t id)
{
    // The thumb belongs to the current person; removing somebody else's photo must leave it alone.
    if (id == m_page.currentPerson())
        ShowNoPhoto(true);
    // Without a store there is no photo to remove; the store is written at its next flush or when it closes.
    return !OpenPhotoStore(false) || DeletePersonPhoto(id, false);
}

void TPersonSideParts::closePhotoStore()
{
    // The view drops its copies as well, so no photo stays on screen once the store is closed.
    ShowNoPhoto(true);
    ClosePhotoStore();
}

// ---- photo ----

void TPersonSideParts::buildPhoto()
{
    m_noPhoto = noPhotoPicture();
    QLabel* thumb = m_page.PhotoThumb;
    thumb->setPixmap(m_noPhoto);
    thumb->setScaledContents(false);
    thumb->setCursor(Qt::PointingHandCursor);
    thumb->installEventFilter(this);

    QWidget* panel = m_page.PhotoPanel;
    // Without this a plain child widget does not paint its Window colour, and the cream ground
    // would be missing.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPhotoPanelColour);
    panel->setPalette(palette);
    panel->installEventFilter(this);
    // The photo is placed by FitPhoto, not by the panel's layout.
    Photo = new QLabel(panel);
    Photo->setObjectName(QStringLiteral("Photo"));
    // The label stretches its pixmap to its own bounds, so FitPhoto must give it bounds with the
    // photo's proportions.
    Photo->setScaledContents(true);
    Photo->installEventFilter(this);

    PhotoPopup = new QMenu(&m_page);
    PhotoPopup->setObjectName(QStringLiteral("PhotoPopup"));
    AddPhoto1 = sideAction(PhotoPopup, "AddPhoto1", "Foto hinzufügen/ändern ...");
    CopyPhoto1 = sideAction(PhotoPopup, "CopyPhoto1", "Foto kopieren (Zwischenablage)");
    DelPhoto1 = sideAction(PhotoPopup, "DelPhoto1", "Foto entfernen");
    // The menu opens from several places; hooking its own signal sets the enabled entries anew
    // each time, whichever way it was opened.
    connect(PhotoPopup, &QMenu::aboutToShow, this, [this] { PhotoPopupPopup(); });
    connect(AddPhoto1, &QAction::triggered, this, [this] { AddPhoto1Click(); });
    connect(CopyPhoto1, &QAction::triggered, this, [this] { CopyPhoto1Click(); });
    connect(DelPhoto1, &QAction::triggered, this, [this] { DelPhoto1Click(); });

    // The list keeps its place while the photo covers it, and the photo follows the list's bounds.
    QSizePolicy policy = m_page.ListingFrame->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_page.ListingFrame->setSizePolicy(policy);
    m_page.installEventFilter(this);
    m_page.ListingFrame->installEventFilter(this);
}

bool TPersonSideParts::largePhotoShown() const
{
    // isHidden() tells only whether the panel itself was hidden. isVisible() would also be false
    // while the whole page is out of sight, and the large photo would count as closed.
    return !m_page.PhotoPanel->isHidden();
}

// With large false only the thumb changes; a large photo already open is not touched. A failed
// load closes it and resets the thumb.
bool TPersonSideParts::ShowPersonPhoto(bool large)
{
    QImage picture;
    if (!LoadPersonPhoto(m_page.currentPerson(), picture)) {
        ShowNoPhoto(true);
        return false;
    }
    // The thumb ignores the proportions: a photo of 300 x 400 is pressed into 32 x 32. Only the
    // large view keeps them.
    m_page.PhotoThumb->setPixmap(
        QPixmap::fromImage(picture.scaled(kThumbSize, kThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_thumbHasPhoto = true;
    if (large) {
        m_photo = picture;
        // Two photos can fit to the same size. Without this reset FitPhoto would take the new one
        // as already scaled and leave the previous person's picture in the label.
        m_fittedSize = QSize();
        placePhotoPanel();
        m_page.ListingFrame->hide();
        m_page.PhotoPanel->show();
        m_page.PhotoPanel->raise();
        // A Resize event of the panel may have fitted the photo already, but none comes when the
        // panel keeps its old size. A second fit stops at the size test.
        FitPhoto();
    }
    return true;
}

void TPersonSideParts::ShowNoPhoto(bool resetThumb)
{
    if (resetThumb) {
        m_page.PhotoThumb->setPixmap(m_noPhoto);
        m_thumbHasPhoto = false;
    }
    m_page.PhotoPanel->hide();
    m_page.ListingFrame->show();
    // A null m_photo makes later calls of FitPhoto return at once, so a late resize cannot bring
    // the old picture back.
    m_photo = QImage();
    m_fittedSize = QSize();
    Photo->clear();
}

// The margin is the total for both sides. In a panel of 420 x 320 the photo may take 400 x 300;
// one of 800 x 600 at scale 0.5 fills that and is placed at (10, 10).
void TPersonSideParts::FitPhoto()
{
    if (m_photo.isNull())
        return;
    const QSize box = m_page.PhotoPanel->size();
    const double scale =
        FitInBoxScale(m_photo.width(), m_photo.height(), box.width() - kPhotoMargin, box.height() - kPhotoMargin);
    const QSize size(static_cast<int>(m_photo.width() * scale), static_cast<int>(m_photo.height() * scale));
    Photo->setGeometry(QRect(QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size));
    // The bounds above are set even when the size is unchanged, as the centre may have moved: if
    // the panel grows from 420 to 440 wide and the height is the limit, a 400 wide photo moves
    // from x = 10 to 20. Only the costly rescaling is skipped.
    if (size == m_fittedSize)
        return;
    m_fittedSize = size;
    // Scaled from the full m_photo each time, not from the last pixmap, so repeated resizing does
    // not blur it.
    Photo->setPixmap(QPixmap::fromImage(m_photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TPersonSideParts::placePhotoPanel()
{
    // Also cancels a queued placement: the timer of placeLater finds the flag cleared and returns.
    m_placePending = false;
    TListingFrame* list = m_page.ListingFrame;
    // The list's corner is mapped to page coordinates, which fit only while PhotoPanel is a direct
    // child of the page.
    m_page.PhotoPanel->setGeometry(QRect(list->mapTo(&m_page, QPoint(0, 0)), list->size()));
}

void TPersonSideParts::placeLater()
{
    // After the page's layout has given the list its new bounds.
    if (m_placePending || !largePhotoShown())
        return;
    // One layout pass can send several events; the flag folds them into a single placement.
    m_placePending = true;
    // With this object as context the timer is dropped if the parts are deleted first. If
    // ShowNoPhoto ran meanwhile, only the hidden panel moves, as FitPhoto stops at the null photo.
    QTimer::singleShot(0, this, [this] {
        if (!m_placePending)
            return;
        placePhotoPanel();
        FitPhoto();
    });
}

void TPersonSideParts::PhotoThumbClick()
{
    if (largePhotoShown()) {
        // The person still has the photo, so the thumb keeps it.
        ShowNoPhoto(false);
        return;
    }
    if (!ShowPersonPhoto(true))
        PhotoPopup->popup(QCursor::pos());
}

// Unlike ShowNoPhoto this keeps m_photo; the next opening loads the picture again anyway.
void TPersonSideParts::PhotoClick()
{
    m_page.PhotoPanel->hide();
    m_page.ListingFrame->show();
}

void TPersonSideParts::PhotoPopupPopup()
{
    // The leading :: is needed, since the member of the same name hides the free function that
    // decides what is allowed.
    const TPhotoPopupLook look = ::PhotoPopupPopup(m_page.currentPerson());
    AddPhoto1->setEnabled(look.add);
    CopyPhoto1->setEnabled(look.copy);
    DelPhoto1->setEnabled(look.remove);
}

void TPersonSideParts::AddPhoto1Click()
{
    // Kept in a local because the dialog and processEvents below handle other events, and the file
    // must go to the person the menu entry was chosen for.
    const std::int32_t person = m_page.currentPerson();
    if (StartAddPhoto(person, m_page.editMode()) != TAddPhotoStart::Ready)
        return;
    (void)ShowPersonPhoto(true);
    const std::string title = FramePersonsText(14);
    const std::string filter =
        qtNameFilter(PictureFileFilter(lngGermanOrEnglish("Bilder", "Pictures").Text, "", "")).toStdString();
    std::string path;
    const bool chosen = chooser() ? chooser()(title, filter, path) : chooseByDialog(title, filter, path);
    // The second test covers an installed chooser that returns true without giving a path.
    if (!chosen || path.empty())
        return;
    // Works off the events left by the closed dialog, repaints among them, before the file is
    // read.
    QApplication::processEvents();
    if (AddPhotoFromFile(person, path))
        (void)ShowPersonPhoto(true);
}

void TPersonSideParts::CopyPhoto1Click()
{
    QImage picture;
    // Loaded anew because m_photo can be null while only the thumb is shown.
    if (!LoadPersonPhoto(m_page.currentPerson(), picture))
        return;
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setImage(picture.convertToFormat(QImage::Format_RGB888));
}

void TPersonSideParts::DelPhoto1Click()
{
    if (::DelPhoto1Click(m_page.currentPerson()))
        ShowNoPhoto(true);
}

// ---- doors and rooms ----

void TPersonSideParts::buildDoorsAndRooms()
{
    // The title row of the held keys: its caption (when the held-keys part put one there) left, the switch right.
    ShowAllDoorsCheck = checkBox(m_page.KeysTitelPanel, "ShowAllDoorsCheck", "alle Türen auflisten");
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(4, 0, 4, 0);
    if (auto* title = qobject_cast<QBoxLayout*>(m_page.KeysTitelPanel->layout())) {
        // The index moves on only past items that stay, because removeWidget shifts the rest down.
        // With label, button, label: the first goes at 0, the button raises i to 1, and the second
        // label goes at 1. Spacers have no widget and are passed over.
        for (int i = 0; i < title->count();) {
            QWidget* caption = title->itemAt(i)->widget();
            if (qobject_cast<QLabel*>(caption)) {
                title->removeWidget(caption);
                titleRow->addWidget(caption);
            } else {
                ++i;
            }
        }
        titleRow->addStretch(1);
        titleRow->addWidget(ShowAllDoorsCheck);
        title->addLayout(titleRow);
    }
    connect(ShowAllDoorsCheck, &QCheckBox::toggled, this, [this] { ShowAllDoorsCheckClick(); });

    // The doors sheet.
    auto* doors = qobject_cast<QBoxLayout*>(m_page.DoorsSheet->layout());
    // Both sheets must come with a box layout of their own; title and list are appended to it.
    DoorsTitlePanel = new QWidget(m_page.DoorsSheet);
    DoorsTitlePanel->setObjectName(QStringLiteral("DoorsTitlePanel"));
    auto* doorsTitle = new QHBoxLayout(DoorsTitlePanel);
    doorsTitle->setContentsMargins(4, 2, 4, 2);
    Label27 = sideLabel(DoorsTitlePanel, "Label27", "hat Zugang zu folgenden Türen:");
    GhsDoorsDetailedCheck = checkBox(DoorsTitlePanel, "GhsDoorsDetailedCheck", "GHS ausführlich");
    GhsDoorsDetailedCheck->hide();
    doorsTitle->addWidget(Label27);
    doorsTitle->addStretch(1);
    doorsTitle->addWidget(GhsDoorsDetailedCheck);
    MaMatchingDoorsListBox = listBox(m_page.DoorsSheet, "MaMatchingDoorsListBox");
    MaMatchingDoorsListBox->setToolTip(QString::fromUtf8("Doppelklick zeigt die markierte Tür"));
    MaMatchingDoorsListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    doors->addWidget(DoorsTitlePanel);
    doors->addWidget(MaMatchingDoorsListBox, 1);
    MaMatchingDoorsPopup = new QMenu(&m_page);
    MaMatchingDoorsPopup->setObjectName(QStringLiteral("MaMatchingDoorsPopup"));
    MaGotoDoor1 = sideAction(MaMatchingDoorsPopup, "MaGotoDoor1", "zur Tür wechseln");

    // The rooms sheet.
    auto* rooms = qobject_cast<QBoxLayout*>(m_page.RoomsSheet->layout());
    Panel1 = new QWidget(m_page.RoomsSheet);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* roomsTitle = new QHBoxLayout(Panel1);
    roomsTitle->setContentsMargins(4, 2, 4, 2);
    Label1 = sideLabel(Panel1, "Label1", "hat Zugang zu folgenden Räumen:");
    roomsTitle->addWidget(Label1);
    roomsTitle->addStretch(1);
    RoomsListBox = listBox(m_page.RoomsSheet, "RoomsListBox");
    rooms->addWidget(Panel1);
    rooms->addWidget(RoomsListBox, 1);

    // Mouse events of a list reach its viewport, not the list widget, so the filter has to sit
    // there.
    for (QListWidget* list : {MaMatchingDoorsListBox, RoomsListBox})
        list->viewport()->installEventFilter(this);
    connect(GhsDoorsDetailedCheck, &QCheckBox::toggled, this, [this] { FillDoorsAndRooms(); });
    connect(MaMatchingDoorsListBox, &QListWidget::itemDoubleClicked, this, [this] { (void)ShowSelectedDoor(); });
    connect(MaMatchingDoorsListBox, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The right press has already moved the current row in eventFilter, so the entry matches
        // the line under the mouse.
        MaGotoDoor1->setEnabled(selectedDoorLine() != nullptr);
        MaMatchingDoorsPopup->popup(MaMatchingDoorsListBox->viewport()->mapToGlobal(pos));
    });
    connect(MaGotoDoor1, &QAction::triggered, this, [this] { (void)ShowSelectedDoor(); });

    // Hidden until the user asks for the lists.
    m_page.ZugangPageControl->setVisible(false);
}

void TPersonSideParts::FillDoorsAndRooms()
{
    const TPersonDoorsAndRooms found = PersonDoorsAndRooms(m_page.currentPerson(), GhsDoorsDetailedCheck->isChecked());
    GhsDoorsDetailedCheck->setVisible(found.ghsDetailedVisible);
    // Row n of the list box is m_doorLines[n]. Sorting or adding rows in the list box alone would
    // make a double click open the wrong door.
    m_doorLines = found.doors;
    MaMatchingDoorsListBox->clear();
    for (const TPersonDoorLine& line : m_doorLines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), MaMatchingDoorsListBox);
        item->setData(Qt::UserRole, line.door);
    }
    RoomsListBox->clear();
    for (const std::string& room : found.rooms)
        RoomsListBox->addItem(QString::fromStdString(room));
}

void TPersonSideParts::ShowAllDoorsCheckClick()
{
    // Showing or hiding the tabs can change the list's bounds, and a large photo has to follow
    // them.
    m_page.ZugangPageControl->setVisible(ShowAllDoorsCheck->isChecked());
    placeLater();
}

// Null for no current row (-1) and for lines whose door is 0. The pointer goes into m_doorLines
// and holds only until the next FillDoorsAndRooms.
const TPersonDoorLine* TPersonSideParts::selectedDoorLine() const
{
    const int row = MaMatchingDoorsListBox->currentRow();
    if (row < 0 || row >= static_cast<int>(m_doorLines.size()) || m_doorLines[static_cast<std::size_t>(row)].door == 0)
        return nullptr;
    return &m_doorLines[static_cast<std::size_t>(row)];
}

bool TPersonSideParts::ShowSelectedDoor()
{
    const int row = MaMatchingDoorsListBox->currentRow();
    // Lines with door 0 are passed on here, not filtered as in selectedDoorLine, so ShowPersonDoor
    // sees the difference between such a line and no selection.
    const TPersonDoorLine* line =
        row >= 0 && row < static_cast<int>(m_doorLines.size()) ? &m_doorLines[static_cast<std::size_t>(row)] : nullptr;
    // Passed as a function so that the editing state is read when ShowPersonDoor asks for it; a
    // doors page not yet made counts as not editing.
    return ShowPersonDoor(line, [] {
        IPageView* doorsPage = PageFrame(pgDoors);
        return doorsPage && doorsPage->editing();
    });
}

bool TPersonSideParts::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pageClosing)
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == m_page.PhotoThumb) {
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            PhotoThumbClick();
            // True ends the event here. Other buttons pass on, so a right press can still lead to
            // the ContextMenu event below.
            return true;
        }
        if (type == QEvent::ContextMenu) {
            PhotoPopup->popup(QCursor::pos());
            return true;
        }
    } else if (watched == m_page.PhotoPanel || watched == Photo) {
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            PhotoClick();
            return true;
        }
        if (type == QEvent::ContextMenu) {
            PhotoPopup->popup(QCursor::pos());
            return true;
        }
        if (watched == m_page.PhotoPanel && type == QEvent::Resize)
            FitPhoto();
    } else if (watched == &m_page || watched == m_page.ListingFrame) {
        // These events are only noted and then go on to their widget, which still has to do its
        // own layout.
        if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest)
            placeLater();
    } else if (type == QEvent::MouseButtonPress) {
        // A right-button press in a list selects the line under the mouse (none where there is none).
        for (QListWidget* list : {MaMatchingDoorsListBox, RoomsListBox})
            if (watched == list->viewport() && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                // Below the last line indexAt gives an invalid index with row -1, and
                // setCurrentRow(-1) leaves no current line.
                const int row = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
                list->setCurrentRow(row);
            }
    }
    return QObject::eventFilter(watched, event);
}
