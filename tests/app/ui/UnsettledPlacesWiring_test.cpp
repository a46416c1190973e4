// A file whose places (history, time travel, pictures, templates) could not be settled at its opening, in the started
// program: every command that would write a file of the client there refuses and says why, and nothing is written
// anywhere else. Only the file dialogs and the message boxes are scripted.
#include "tests/app/ui/RunningProgram.h"

#include "admin/FloorplanUnit.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "frames/PersonPhotoUnit.h"
#include "frames/ui/FramePersonsView.h"
#include "output/HtmlTemplateEdit.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace
{

namespace fs = std::filesystem;

class UnsettledPlacesWiringTest : public RunningProgram
{
protected:
    void TearDown() override
    {
        setFloorplanFileChooser({});
        RunningProgram::TearDown();
    }
    // The names in the folder, as they stand, but the data files' own (the file, its locks and journal).
    static std::set<std::string> namesIn(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::string name = entry.path().filename().string(); !name.starts_with("Data-"))
                names.insert(std::move(name));
        return names;
    }
};

// "Data-<name>.cvd" at a name whose places are another file's, which cannot be kept aside (the templates' folder under
// the longer name is too long for the folder): the file opens without places. Adding or deleting a floor plan, the
// final deletion of a person, moving a Word template in and adding a photo each refuse with the same words, and
// neither the working folder nor the file's folder gets anything.
TEST_F(UnsettledPlacesWiringTest, NothingOfAFileWithoutPlacesIsWrittenAndEachCommandSaysWhy)
{
    std::int32_t building = 0;
    std::int32_t person = 0;
    runProgram([&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        TWriteAccess access(*MainDB);
        ASSERT_TRUE(access.held());
        {
            TUpdateBracket update(*MainDB);
            building = MainDB->newNamedRecord(kKindBuilding, "Haus Nord", "");
            const std::int32_t door = MainDB->newNamedRecord(kKindDoor, "Eingang", "");
            MainDB->setField(door, "flr", "EG");
            MainDB->link(building, door, kKindBuilding, kKindDoor);
            person = MainDB->newNamedRecord(kKindPerson, "Zander, Anna", "");
        }
        {
            TUpdateBracket update(*MainDB);
            EXPECT_TRUE(MainDB->deleteRecord(person));
        }
        menu(form, "Logout1");
    });
    ASSERT_NE(person, 0);
    const std::string stick = dir("stick") + "/";
    const std::string name(240, 'K');
    const std::string file = stick + "Data-" + name + ".cvd";
    fs::copy_file(base + "Data.cvd", file);
    testsupport::writeFileBytes(stick + "Log-" + name + ".owner",
                                "{0B0B0B0B-0000-4000-8000-00000000000B}\r\nOther.cvd\r\n");
    fs::create_directories(stick + "PrintTemplates-" + name);
    const std::string word = dir("word") + "/Eigen.docx";
    testsupport::writeFileBytes(word, "docx");
    const std::string picture = dir("pictures") + "/plan.jpg";
    QImage plan(40, 30, QImage::Format_RGB32);
    plan.fill(Qt::white);
    ASSERT_TRUE(plan.save(QString::fromStdString(picture), "JPEG"));
    setFloorplanFileChooser([&picture](const std::string&, const std::string&, std::string& chosen) {
        chosen = picture;
        return true;
    });
    // The working folder the program was started in.
    const std::string work = dir("work");
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(work)));
    const std::set<std::string> stickBefore = namesIn(stick);

    resetClientRegister();
    gPgmSet.dataPath.clear();
    RunningProgram::runProgram({"DataFile=" + file}, [&](TClavoraForm& form) {
        ASSERT_EQ(MainDB->fileName(), file);
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        ASSERT_TRUE(ClientPlaceUnsettled());
        const std::string why = ClientPlaceMissingText();
        const auto refused = [this, &why](const char* command, const std::function<void()>& run) {
            SCOPED_TRACE(command);
            const std::size_t before = errors().size();
            run();
            ASSERT_EQ(errors().size(), before + 1);
            EXPECT_EQ(errors().back(), why);
        };

        EXPECT_EQ(FloorplanPictureFileName(building, "EG"), "");
        pageCallbacks().showPage(pgDoors, true);
        key(form, Qt::Key_F8);
        TFloorPlanFrame* frame = floorPlanFrame();
        ASSERT_NE(frame, nullptr);
        (void)frame->LoadFloor(building, "EG", 0, &form);
        refused("add a plan", [frame] { frame->AddPlan1->trigger(); });
        refused("delete the plan", [frame] { frame->DelPlan1->trigger(); });

        pageCallbacks().showPage(pgPersons, true);
        auto* persons = qobject_cast<TFramePersonsView*>(form.pageWidget(pgPersons));
        ASSERT_NE(persons, nullptr);
        persons->persons().CurrentId = person;
        refused("the final deletion", [persons] { EXPECT_FALSE(persons->persons().FinallyDeletePerson1Click()); });
        EXPECT_NE(MainDB->getClass(person), kKindPurged);
        refused("a photo", [person] { EXPECT_EQ(StartAddPhoto(person, 0), TAddPhotoStart::NoStore); });

        std::string target;
        refused("a Word template", [&] {
            EXPECT_EQ(MoveTemplateFileToPrintTemplates(word, target), TMoveTemplateResult::FolderNotCreated);
        });
        EXPECT_TRUE(fs::exists(word));
        menu(form, "Logout1");
    });
    ASSERT_TRUE(QDir::setCurrent(startedIn));
    EXPECT_TRUE(namesIn(work).empty()) << *namesIn(work).begin();
    EXPECT_EQ(namesIn(stick), stickBefore);
}

} // namespace
