// The photo and the doors and rooms on the key-holders page: the thumb follows the shown person, the photo menu adds,
// copies and removes the photo in a photo store inside the test's folder, the large photo covers the person list,
// the logout closes the store, and the doors and rooms lists show what the person's keys open.
#include "frames/ui/FramePersonsView.h"

#include "frames/FramesTestSupport.h"
#include "store/ItemKinds.h"

#include "foundation/LngEnvironment.h"
#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/UpDown.h"
#include "frames/PersonListsUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "frames/ui/ListingFrameUnit.h"
#include "frames/ui/PersonSideParts.h"
#include "shell/KeySystemList.h"
#include "shell/MainCommands.h"
#include "store/BinDatabaseUnit.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"
#include "store/KindWords.h"
#include "store/PhotoScramble.h"
#include "support/LanguageTables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>

namespace
{

// Drives the persons page with real Qt widgets over a test database and checks what the photo
// thumb, the large photo and the door and room lists show. The base fixture makes the page and one
// person; a test then stores a photo or links keys, calls show() and reads the parts. The photo
// store, the file chooser, the registered pages, the data folder and the message pump are
// process-wide, so the fixture sets them up before a test and clears or restores them afterwards.
// The fake doors page records the ids it is asked to show and can pretend to be editing.
class TFakeDoorsPage : public IPageView
{
public:
    bool editing() const override { return isEditing; }
    bool showItem(std::int32_t id) override
    {
        shown.push_back(id);
        return true;
    }
    bool isEditing = false;
    std::vector<std::int32_t> shown;
};

// One flat colour without alpha, so scaling or cropping the picture leaves its middle pixel the
// same colour.
QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Samples the middle pixel only. The limits leave room for the small colour shifts of JPEG coding:
// pure red (255, 0, 0) may come back as (254, 0, 0) and still pass. An empty image yields an
// invalid colour with red 0, so the answer is false.
bool reddish(const QImage& image)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

class PersonSidePartsTest : public FramesDbTest
{
protected:
    void SetUp() override
    {
        FramesDbTest::SetUp();
        installQtMessagePump();
        InitCoreWords();
        InstallKindFormatters(*db);
        // Both globals are saved before they are replaced, because TearDown() puts these values
        // back for the tests that follow.
        m_savedBase = gBaseDataFolder;
        m_savedClient = gCurrentClientEntry;
        gBaseDataFolder = dir.file("client") + "/";
        gCurrentClientEntry = nullptr;
        {
            // The block ends the update and then the write access, in reverse order of
            // declaration, before the list texts are rebuilt.
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            kim = db->newRecord(kKindPerson);
            db->setField(kim, "n", "Kim");
        }
        db->rebuildListTexts();
        // Only the address is registered, and the fake page is a member of the fixture, so
        // TearDown() has to take it out again.
        SetPageFrame(pgDoors, &doorsPage);
        makePage();
    }
    void TearDown() override
    {
        page.reset();
        // Closed while gBaseDataFolder still names the test's folder; the old folder comes back
        // only further down.
        ClosePhotoStore();
        // The choosers set by the tests capture local variables by reference, which are gone once
        // the test body has ended.
        setPhotoFileChooser(nullptr);
        SetPageFrame(pgDoors, nullptr);
        // A test that registers its page also clears it, but a failed ASSERT leaves the body
        // early, so it is cleared here as well.
        SetPageFrame(pgPersons, nullptr);
        gBaseDataFolder = m_savedBase;
        gCurrentClientEntry = m_savedClient;
        setMessagePump(nullptr);
        FramesDbTest::TearDown();
    }
    // The page gets a fixed size and is really shown, since several tests compare geometry and
    // hidden states. A failed ASSERT here returns from this helper only, but it counts as fatal
    // during SetUp(), so the test body is not run.
    void makePage()
    {
        page = std::make_unique<TFramePersonsView>(nullptr);
        page->SetupPage();
        page->refresh();
        page->resize(900, 640);
        page->show();
        parts = personSideParts(*page);
        ASSERT_NE(parts, nullptr);
    }
    void show(std::int32_t id) { page->persons().ShowItem(id); }
    // The person's block as the store holds it, read by a store object of its own.
    std::string storedBlock(std::int32_t id)
    {
        TBinDatabase store;
        std::string bytes;
        // A store that does not open and a person without a block both give an empty string, so
        // empty stands for "nothing stored".
        if (!store.open(PhotoStoreFileName()) || !store.readBlob(id, bytes))
            bytes.clear();
        store.close();
        return bytes;
    }
    // The file name is fixed, so a second call overwrites the first picture. EXPECT is used
    // because a fatal ASSERT cannot stand in a function that returns a value.
    std::string pictureFile(int width, int height)
    {
        const std::string path = dir.file("picture.png");
        EXPECT_TRUE(picture(width, height, Qt::red).save(QString::fromStdString(path), "PNG"));
        return path;
    }

    TFakeDoorsPage doorsPage;
    std::unique_ptr<TFramePersonsView> page;
    // Found through the page and not owned here; it is to be used only while the page lives.
    TPersonSideParts* parts = nullptr;
    std::int32_t kim = 0;

private:
    std::string m_savedBase;
    const TMandantInfoRec* m_savedClient = nullptr;
};

TEST_F(PersonSidePartsTest, TheThumbShowsTheStoredPhotoAndIsResetWithThePerson)
{
    ASSERT_TRUE(StorePersonPhoto(kim, picture(120, 80, Qt::red)));
    // A plain JFIF file has these four letters at offset 6, after two markers of two bytes each
    // and a two-byte length. Finding them here would mean the block was written unscrambled.
    EXPECT_NE(storedBlock(kim).substr(6, 4), "JFIF") << "the block is stored scrambled";
    show(kim);
    EXPECT_TRUE(parts->thumbShowsPhoto());
    const QImage thumb = page->PhotoThumb->pixmap().toImage();
    // The source is 120 x 80, yet the thumb is square: its size does not follow the photo's shape.
    EXPECT_EQ(thumb.size(), QSize(32, 32));
    EXPECT_TRUE(reddish(thumb));
    EXPECT_FALSE(parts->largePhotoShown());

    // Id 0 stands for no person. Flag and pixel are both checked, so a cleared flag with the old
    // picture left in the label would fail.
    show(0);
    EXPECT_FALSE(parts->thumbShowsPhoto());
    EXPECT_FALSE(reddish(page->PhotoThumb->pixmap().toImage()));
}

// The date steppers beside "Austritt" and "Kontrolle" show their two arrows whole, right of their field.
TEST_F(PersonSidePartsTest, TheDateSteppersShowTheirArrowsWhole)
{
    for (auto [stepper, field] :
         {std::pair{page->DateUpDown, page->DateEd}, std::pair{page->InspectionUpDown, page->InspectionEd}}) {
        // Names the stepper in a failure message, as both run through the same checks.
        SCOPED_TRACE(stepper->objectName().toStdString());
        const QRect panel = stepper->parentWidget()->rect();
        const QRect fieldRect = field->geometry();
        for (const QToolButton* arrow : {stepper->UpBtn, stepper->DownBtn}) {
            // An arrow's position is relative to its stepper. Mapping it to the stepper's parent
            // puts it in the same coordinates as the panel's rectangle and the field's geometry.
            const QRect shown(stepper->mapToParent(arrow->pos()), arrow->size());
            EXPECT_EQ(arrow->size(), arrow->minimumSize()) << "cut";
            EXPECT_TRUE(panel.contains(shown));
            // QRect::right() is the last column inside the rectangle: a field at 10 with width 90
            // gives 99, not 100.
            EXPECT_GE(shown.left(), fieldRect.right());
        }
        EXPECT_FALSE(stepper->UpBtn->geometry().intersects(stepper->DownBtn->geometry()));
    }
}

// What the store holds for the person decides what the thumb shows.
struct TBlockCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters
    // allowed in an identifier.
    const char* name;
    // A function rather than ready bytes, because the cases are built before SetUp() has made the
    // person whose id goes into the scrambling.
    std::function<std::string(std::int32_t person)> block;
    bool shown;
};

class PersonPhotoBlocks : public PersonSidePartsTest, public testing::WithParamInterface<TBlockCase>
{
};

// The bytes before scrambling. The size is passed along because JPEG data contains zero bytes,
// which would otherwise end the string early.
std::string jpegOf(const QImage& image)
{
    const QByteArray jpeg = PreparePhotoJpeg(image);
    return std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
}

// Writes the raw block past StorePersonPhoto(), so the reading side alone decides what is
// accepted.
TEST_P(PersonPhotoBlocks, AreShownOrTakenForNoPhoto)
{
    {
        ASSERT_TRUE(OpenPhotoStore(true));
        std::int32_t id = kim;
        ASSERT_TRUE(PhotoStore()->writeBlob(id, 0, 0, GetParam().block(kim)));
        ASSERT_TRUE(PhotoStore()->flush());
    }
    show(kim);
    EXPECT_EQ(parts->thumbShowsPhoto(), GetParam().shown);
    // The same expectation holds for the picture itself, so a flag that disagrees with the label's
    // content is caught.
    EXPECT_EQ(reddish(page->PhotoThumb->pixmap().toImage()), GetParam().shown);
}

// A block is shown if it is scrambled with the person's own id or is a plain JPEG; one scrambled
// for another id, or bytes that are no picture, count as no photo.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PersonPhotoBlocks,
    testing::Values(TBlockCase{"Scrambled",
                               [](std::int32_t person) {
                                   std::string bytes = jpegOf(picture(60, 40, Qt::red));
                                   ScramblePhotoBytes(bytes, person);
                                   return bytes;
                               },
                               true},
                    TBlockCase{"PlainJpeg", [](std::int32_t) { return jpegOf(picture(60, 40, Qt::red)); }, true},
                    TBlockCase{"ScrambledForAnotherPerson",
                               [](std::int32_t person) {
                                   std::string bytes = jpegOf(picture(60, 40, Qt::red));
                                   // The id is part of the scrambling: a block made for person 8
                                   // does not turn back into a picture when it is read for person
                                   // 7.
                                   ScramblePhotoBytes(bytes, person + 1);
                                   return bytes;
                               },
                               false},
                    TBlockCase{"NoPicture", [](std::int32_t) { return std::string(400, 'x'); }, false}),
    [](const testing::TestParamInfo<TBlockCase>& info) { return std::string(info.param.name); });

TEST_F(PersonSidePartsTest, ThePhotoMenuAddsCopiesAndRemovesThePhoto)
{
    const std::string file = pictureFile(1200, 1000);
    std::vector<std::string> titles;
    // Takes the place of the file dialog: it fills in the path and returns true for "chosen".
    // Title and filter are checked on the way.
    setPhotoFileChooser([&](const std::string& title, const std::string& filter, std::string& path) {
        titles.push_back(title);
        EXPECT_NE(filter.find("*.png"), std::string::npos);
        path = file;
        return true;
    });
    show(kim);
    // Works out which entries are enabled for the shown person, so it has to run before the states
    // are read, and again after the photo has changed.
    parts->PhotoPopupPopup();
    EXPECT_TRUE(parts->AddPhoto1->isEnabled());
    EXPECT_FALSE(parts->CopyPhoto1->isEnabled());
    EXPECT_FALSE(parts->DelPhoto1->isEnabled());

    parts->AddPhoto1->trigger();
    EXPECT_EQ(titles, std::vector<std::string>{"Foto laden"});
    QImage stored;
    ASSERT_TRUE(LoadPersonPhoto(kim, stored));
    // The picture is reduced in proportion before it is stored: 1200 x 1000 is halved to 600 x
    // 500.
    EXPECT_EQ(stored.size(), QSize(600, 500));
    EXPECT_TRUE(parts->thumbShowsPhoto());
    EXPECT_TRUE(parts->largePhotoShown()) << "the new photo is shown large";
    EXPECT_TRUE(page->ListingFrame->isHidden());
    // storedBlock() reads through a second store object, so this proves the file was written and
    // not just the open store's memory.
    EXPECT_FALSE(storedBlock(kim).empty()) << "the store was written";

    parts->PhotoPopupPopup();
    EXPECT_TRUE(parts->CopyPhoto1->isEnabled());
    EXPECT_TRUE(parts->DelPhoto1->isEnabled());
    // Emptied first, so that an image left by something else cannot pass for the copied one.
    QApplication::clipboard()->clear();
    parts->CopyPhoto1->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(600, 500));

    // The answer is set before the trigger, because the question is asked and answered inside that
    // call.
    dialogs.answer(mrCancel);
    parts->DelPhoto1->trigger();
    EXPECT_TRUE(HasPersonPhoto(kim)) << "cancelled";
    dialogs.answer(mrYes);
    parts->DelPhoto1->trigger();
    EXPECT_FALSE(HasPersonPhoto(kim));
    EXPECT_TRUE(storedBlock(kim).empty()) << "the removal was written at once";
    EXPECT_FALSE(parts->thumbShowsPhoto());
    EXPECT_FALSE(parts->largePhotoShown());
    EXPECT_FALSE(page->ListingFrame->isHidden());
}

TEST_F(PersonSidePartsTest, ANewUnsavedPersonOrACancelledChoiceAddsNothing)
{
    int asked = 0;
    bool choose = false;
    setPhotoFileChooser([&](const std::string&, const std::string&, std::string& path) {
        ++asked;
        // The path is filled in even when the choice is cancelled, so the return value alone has
        // to stop the photo from being added.
        path = pictureFile(50, 50);
        return choose;
    });
    // A new person is not saved yet. The user gets a message before the chooser is ever asked,
    // hence the count of 0.
    page->persons().NewBtnClick();
    parts->AddPhoto1Click();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{PersonPhotoText(20)});
    page->persons().CancelBtnClick();

    show(kim);
    parts->AddPhoto1Click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(HasPersonPhoto(kim));

    auth.Levels[UserCanEditPersons] = UaNo;
    // The chooser would now agree, which leaves the missing right as the only thing that can keep
    // the photo out. The count stays at 1, so the right is checked before the file is asked for.
    choose = true;
    parts->AddPhoto1Click();
    EXPECT_EQ(asked, 1) << "no right to edit persons";
    EXPECT_FALSE(HasPersonPhoto(kim));
}

TEST_F(PersonSidePartsTest, TheThumbOpensTheMenuWithoutPhotoAndTogglesTheLargePhoto)
{
    show(kim);
    QTest::mouseClick(page->PhotoThumb, Qt::LeftButton);
    EXPECT_TRUE(parts->PhotoPopup->isVisible()) << "no photo: the menu to add one";
    EXPECT_FALSE(parts->largePhotoShown());
    // An open popup would take the next mouse click instead of the thumb.
    parts->PhotoPopup->hide();

    // Stored without showing the person again; the next click on the thumb must open the new photo
    // all the same.
    ASSERT_TRUE(StorePersonPhoto(kim, picture(300, 200, Qt::red)));
    QTest::mouseClick(page->PhotoThumb, Qt::LeftButton);
    ASSERT_TRUE(parts->largePhotoShown());
    EXPECT_TRUE(page->ListingFrame->isHidden());
    // The list may sit deeper in the page, so its corner is mapped to page coordinates before the
    // comparison. Hiding it does not change its size.
    EXPECT_EQ(page->PhotoPanel->geometry(),
              QRect(page->ListingFrame->mapTo(page.get(), QPoint(0, 0)), page->ListingFrame->size()))
        << "the photo takes the list's place";
    const QRect inner = parts->Photo->geometry();
    EXPECT_TRUE(page->PhotoPanel->rect().contains(inner));
    // 300 x 200 gives 1.5. The tolerance covers rounding to whole pixels: 451 x 300 gives about
    // 1.503.
    EXPECT_NEAR(static_cast<double>(inner.width()) / inner.height(), 1.5, 0.05) << "fitted in proportion";

    show(kim);
    EXPECT_TRUE(parts->largePhotoShown()) << "showing the person again keeps the large photo";
    QTest::mouseClick(page->PhotoThumb, Qt::LeftButton);
    EXPECT_FALSE(parts->largePhotoShown());
    EXPECT_FALSE(page->ListingFrame->isHidden());
    EXPECT_TRUE(parts->thumbShowsPhoto()) << "the thumb keeps the photo";

    QTest::mouseClick(page->PhotoThumb, Qt::LeftButton);
    ASSERT_TRUE(parts->largePhotoShown());
    // A click on the large photo closes it just as a click on the thumb does.
    QTest::mouseClick(parts->Photo, Qt::LeftButton);
    EXPECT_FALSE(parts->largePhotoShown());
    EXPECT_FALSE(page->ListingFrame->isHidden());
}

// Fitting the photo re-lays the page out; the next fit must find nothing to do, or the program scales the photo
// again and again while it is shown (a large picture kept a processor busy for good).
TEST_F(PersonSidePartsTest, TheLargePhotoIsFittedOnceUntilItsPlaceChanges)
{
    ASSERT_TRUE(StorePersonPhoto(kim, picture(600, 400, Qt::red)));
    show(kim);
    QTest::mouseClick(page->PhotoThumb, Qt::LeftButton);
    ASSERT_TRUE(parts->largePhotoShown());
    // Lets the layout requests caused by opening the photo run out before the fitted picture is
    // noted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The key identifies a pixmap's content, and a newly scaled pixmap gets a new one, even when
    // it looks the same. An equal key later therefore means that no scaling took place.
    const qint64 fitted = parts->Photo->pixmap().cacheKey();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(parts->Photo->pixmap().cacheKey(), fitted) << "fitted again with nothing changed";

    // The smaller page moves and shrinks the list's place, which is the one reason for a new fit.
    page->resize(700, 500);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_NE(parts->Photo->pixmap().cacheKey(), fitted) << "a new place is fitted anew";
    EXPECT_TRUE(page->PhotoPanel->rect().contains(parts->Photo->geometry()));
}

TEST_F(PersonSidePartsTest, TheDeletePhotoPartFreesTheBlockWhichTheStoreWritesWhenItCloses)
{
    ASSERT_TRUE(StorePersonPhoto(kim, picture(80, 80, Qt::red)));
    show(kim);
    ASSERT_NE(page->persons().Parts, nullptr);
    EXPECT_TRUE(page->persons().Parts->deletePhoto(kim));
    EXPECT_FALSE(HasPersonPhoto(kim));
    EXPECT_FALSE(parts->thumbShowsPhoto());
    // Unlike the menu's removal, this one reaches the file only when the store closes, so the
    // block is read back after that.
    ClosePhotoStore();
    EXPECT_TRUE(storedBlock(kim).empty());

    // Without a store file there is nothing to remove, and no store is made for it.
    std::filesystem::remove(PhotoStoreFileName());
    // Nothing to remove counts as success, so deleting a person without a photo is not held up.
    EXPECT_TRUE(page->persons().Parts->deletePhoto(kim));
    EXPECT_FALSE(std::filesystem::exists(PhotoStoreFileName()));
}

TEST_F(PersonSidePartsTest, TheLogoutStepClosesThePhotoStoreWithAndWithoutThePage)
{
    ASSERT_TRUE(StorePersonPhoto(kim, picture(80, 80, Qt::red)));
    // The logout step reaches the page through this registration; without it the thumb would not
    // be reset.
    SetPageFrame(pgPersons, page.get());
    show(kim);
    ASSERT_NE(PhotoStore(), nullptr);
    PersonsPageLogout();
    EXPECT_EQ(PhotoStore(), nullptr);
    EXPECT_FALSE(parts->thumbShowsPhoto());

    SetPageFrame(pgPersons, nullptr);
    // The store is open again but no page is registered, so the step has to close it without the
    // page's help.
    ASSERT_TRUE(OpenPhotoStore(false));
    PersonsPageLogout();
    EXPECT_EQ(PhotoStore(), nullptr);
}

// A re-login in the same run: the page made for the first user takes the next user's list view from the login's
// step, and refreshes its list with it.
TEST_F(PersonSidePartsTest, TheLoginStepGivesAMadePageTheUsersListView)
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        first = db->newRecord(1);
        db->setField(first, "n", "erster");
        second = db->newRecord(1);
        db->setField(second, "n", "zweiter");
        // The setting is kept per user: "1" selects the view with the department first, "4" the
        // one with the firm.
        ASSERT_TRUE(db->setIniValue(first, "PersonName", "1"));
        ASSERT_TRUE(db->setIniValue(second, "PersonName", "4"));
    }
    SetPageFrame(pgPersons, page.get());
    // Before the first login step the page has the detail view, which neither user has chosen, so
    // both steps must bring a visible change.
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewDetail);
    for (const auto& [user, view] : {std::pair{first, kPersonViewDeptFirst}, std::pair{second, kPersonViewWithFirm}}) {
        storeSession().LoggedInUserId = user;
        PersonsPageLoggedIn();
        EXPECT_EQ(InstalledPersonListView(*db), view) << user;
    }
    SetPageFrame(pgPersons, nullptr);
    // The first user's setting would give the department view. The view staying as it was shows
    // that the step did nothing.
    storeSession().LoggedInUserId = first;
    PersonsPageLoggedIn(); // without the page nothing is to do
    EXPECT_EQ(InstalledPersonListView(*db), kPersonViewWithFirm);
}

// Key 31 is a grand master key of system 1 and key 30 a normal key of system 1 opening door 50; a key of system 2
// opens door 51 and a third door. Doors 50 and 51 are in the room "Büro", the third door in "Halle".
class PersonDoorsListsTest : public PersonSidePartsTest
{
protected:
    // Runs after the base fixture has made the page, so the records arrive behind a page already
    // built; show() in the tests brings them into the lists.
    void SetUp() override
    {
        PersonSidePartsTest::SetUp();
        {
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            const std::int32_t other = db->newRecord(4);
            db->setField(other, "n", "Fremd");
            db->setField(other, "ks", "2");
            door3 = db->newRecord(3);
            db->setField(door3, "n", "Tor");
            db->setField(door3, "rom", "Halle");
            db->setField(50, "rom", "Büro");
            db->setField(51, "rom", "Büro");
            // The last two arguments are the kinds of the two linked records in the same order: 4
            // for a key, 3 for a door, 5 for a person.
            db->link(30, 50, 4, 3);
            db->link(other, 51, 4, 3);
            db->link(other, door3, 4, 3);
            db->link(kim, 31, 5, 4);
            db->link(kim, 30, 5, 4);
            db->link(kim, other, 5, 4);
        }
        db->rebuildListTexts();
    }
    static std::vector<std::string> lines(const QListWidget* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    // Reads the door id kept with each line; a summary line carries 0.
    std::vector<std::int32_t> doorIds() const
    {
        std::vector<std::int32_t> out;
        for (int i = 0; i < parts->MaMatchingDoorsListBox->count(); ++i)
            out.push_back(parts->MaMatchingDoorsListBox->item(i)->data(Qt::UserRole).toInt());
        return out;
    }
    // Sends the signal directly instead of moving the mouse. The row is made current first, so the
    // current row and the signal's item agree. The row must exist.
    void doubleClick(int row)
    {
        QListWidget* list = parts->MaMatchingDoorsListBox;
        list->setCurrentRow(row);
        emit list->itemDoubleClicked(list->item(row));
    }
    std::int32_t door3 = 0;
};

TEST_F(PersonDoorsListsTest, TheSwitchShowsTheListsOfThePersonsDoorsAndRooms)
{
    EXPECT_TRUE(page->ZugangPageControl->isHidden()) << "hidden until asked for";
    // The switch belongs to the parts but is placed in the page's own title panel.
    ASSERT_EQ(parts->ShowAllDoorsCheck->parentWidget(), page->KeysTitelPanel);
    parts->ShowAllDoorsCheck->click();
    EXPECT_FALSE(page->ZugangPageControl->isHidden());

    show(kim);
    const std::string summary = "alle von " + KeySystemName(1);
    // The grand master key is summed up in one line with id 0, which also covers door 50 of system
    // 1. Doors 51 and "Tor" come from the key of system 2 and are listed singly.
    EXPECT_EQ(doorIds(), (std::vector<std::int32_t>{0, 51, door3}));
    EXPECT_EQ(lines(parts->MaMatchingDoorsListBox).front(), summary);
    // "Büro" stays beside the summary because door 51 is in it, too.
    EXPECT_EQ(lines(parts->RoomsListBox), (std::vector<std::string>{summary, "Büro", "Halle"}));
    EXPECT_FALSE(parts->GhsDoorsDetailedCheck->isHidden());

    parts->GhsDoorsDetailedCheck->click();
    // In detail the summary line gives way to door 50 itself.
    EXPECT_EQ(doorIds(), (std::vector<std::int32_t>{50, 51, door3}));
    // Doors 50 and 51 share a room, which is listed once.
    EXPECT_EQ(lines(parts->RoomsListBox), (std::vector<std::string>{"Büro", "Halle"}));
    parts->GhsDoorsDetailedCheck->click();

    show(0);
    EXPECT_EQ(parts->MaMatchingDoorsListBox->count(), 0);
    EXPECT_EQ(parts->RoomsListBox->count(), 0);
    // With no person there is no grand master key to show in detail, so the switch for it goes as
    // well.
    EXPECT_TRUE(parts->GhsDoorsDetailedCheck->isHidden());

    parts->ShowAllDoorsCheck->click();
    EXPECT_TRUE(page->ZugangPageControl->isHidden());
}

TEST_F(PersonDoorsListsTest, ADoubleClickShowsADoorButNotASummaryLineNorWhileTheDoorsPageEdits)
{
    show(kim);
    doubleClick(0);
    EXPECT_TRUE(doorsPage.shown.empty()) << "a summary line names no door";
    doorsPage.isEditing = true;
    doubleClick(1);
    EXPECT_TRUE(doorsPage.shown.empty()) << "the doors page is editing";
    doorsPage.isEditing = false;
    // The same double click now works, so the editing state was all that held it back.
    doubleClick(1);
    EXPECT_EQ(doorsPage.shown, std::vector<std::int32_t>{51});

    parts->MaMatchingDoorsListBox->setCurrentRow(0);
    emit parts->MaMatchingDoorsListBox->customContextMenuRequested(QPoint(2, 2));
    EXPECT_FALSE(parts->MaGotoDoor1->isEnabled());
    parts->MaMatchingDoorsPopup->hide();
    // Row 2 is the third door, a line with a real id, so the menu entry becomes enabled.
    parts->MaMatchingDoorsListBox->setCurrentRow(2);
    emit parts->MaMatchingDoorsListBox->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(parts->MaGotoDoor1->isEnabled());
    parts->MaMatchingDoorsPopup->hide();
    // Triggered after the menu has closed: the entry goes by the list's line, not by the open
    // popup.
    parts->MaGotoDoor1->trigger();
    EXPECT_EQ(doorsPage.shown, (std::vector<std::int32_t>{51, door3}));
}

// In English the parts' captions, the page's room caption and rooms tab and the page's texts are English.
TEST(PersonSidePartsLanguage, CaptionsAndTextsAreTranslated)
{
    TLngEnvironment env;
    // Checked before the global is replaced, so a language file that cannot be loaded leaves
    // gLngEnv as it was.
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    TLngEnvironment* const saved = gLngEnv;
    gLngEnv = &env;
    // Switched before the page is made, because its captions are set while it is being built.
    env.switchLanguage(lngEnglish, lngEnglish);
    {
        TFramePersonsView page(nullptr);
        page.SetupPage();
        TPersonSideParts* parts = personSideParts(page);
        ASSERT_NE(parts, nullptr);
        // Where no English text is given, the caption is only checked for the absence of the
        // German word "Tür".
        const std::vector<std::pair<QString, const char*>> captions = {
            {parts->ShowAllDoorsCheck->text(), "list all doors"},
            {parts->Label27->text(), "has access to these doors:"},
            {parts->Label1->text(), "has access to these rooms:"},
            {parts->GhsDoorsDetailedCheck->text(), "GMK in detail"},
            {parts->MaGotoDoor1->text(), nullptr},
            {parts->MaMatchingDoorsListBox->toolTip(), nullptr},
            {parts->AddPhoto1->text(), "Add/change photo ..."},
            {parts->CopyPhoto1->text(), "Copy photo (clipboard)"},
            {parts->DelPhoto1->text(), "Remove photo"},
            {page.RoomLabel->text(), "Room:"},
            {page.HouseLabel->text(), "Building:"},
            {page.ZugangPageControl->tabText(1), "Rooms"}};
        for (const auto& [caption, english] : captions) {
            if (english)
                EXPECT_EQ(caption.toStdString(), english);
            else
                EXPECT_FALSE(caption.contains(QString::fromUtf8("Tür"))) << caption.toStdString();
        }
        EXPECT_EQ(ListText(267), "(all companies)");
        EXPECT_EQ(ListText(268), "(any)");
        (void)FramePersonsText(1);
        (void)PersonPhotoText(20);
        testsupport::expectTableTranslated(env, "FramePersons");
        // Each of these numbered texts must be marked as English, which shows that an entry was
        // found for it and not just the German text kept.
        for (int n : {160, 161, 162, 163, 164, 165, 166, 173, 174, 187})
            EXPECT_EQ(env.numberedText(n).Lng, lngEnglish) << n;
    }
    // Put back after the inner block, so the page is destroyed while the environment it was built
    // with is still installed.
    gLngEnv = saved;
}

} // namespace
