// One opening of a client's data file reads and writes one file, as the running program opens it: a file with a
// second name is worked on read-only and writes into no places, and a name pointed at another file while the client is
// open leaves that opening, which is made anew.
#include "tests/app/ui/RunningProgram.h"

#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/PgmSet.h"
#include "frames/ui/FrameKeysView.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <map>

namespace
{

namespace fs = std::filesystem;

class OneFileOpeningTest : public RunningProgram
{
protected:
    // The program started anew with these switches, on no client chosen before.
    void runAnew(const std::vector<std::string>& switches, const std::function<void(TClavoraForm&)>& body)
    {
        resetClientRegister();
        gPgmSet.dataPath.clear();
        runProgram(switches, body);
    }
    // The files of a folder and below with their bytes, but the lock files.
    static std::map<std::string, std::string> filesIn(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (const std::string relative = fs::relative(entry.path(), folder).string();
                !relative.ends_with(".wpf") && !relative.ends_with(".wpi") && !relative.ends_with(".wpl"))
                files[relative] = entry.is_regular_file() ? testsupport::readFileBytes(entry.path().string()) : "";
        return files;
    }
    // The key renamed on its page, as the user edits it; answers the page.
    static TFrameKeysView& editKeyName(TClavoraForm& form, std::int32_t key, const std::string& name)
    {
        EXPECT_TRUE(ShowItemInItsPage(key, true));
        auto* page = qobject_cast<TFrameKeysView*>(form.pageWidget(pgKeys));
        menu(form, "Ed1");
        page->KeyNameEd->setText(QString::fromStdString(name));
        page->SaveBtn->click();
        return *page;
    }
    static std::string fieldInFile(const std::string& file, std::int32_t id, const char* key)
    {
        TMiniDB reader;
        EXPECT_TRUE(reader.openFile(file, "Clavora"));
        return reader.getField(id, key);
    }
};

// Opened by either of its names, a file with a second name (a hard link) is read-only as its message says: it claims
// nothing and writes into no places, neither those at its name nor any of its own, and nothing into the file.
TEST_F(OneFileOpeningTest, AFileWithASecondNameOpensReadOnlyAndWritesIntoNoPlaces)
{
    const std::string stick = dir("stick") + "/";
    const std::string file = stick + "A.cvd";
    const std::string second = stick + "Zweit.cvd";
    runAnew({"DataFile=" + file}, [](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        menu(form, "Logout1");
    });
    ASSERT_TRUE(fs::exists(file));
    fs::create_hard_link(file, second);
    const auto before = filesIn(stick);
    for (const std::string& name : {file, second}) {
        SCOPED_TRACE(name);
        const std::size_t told = errors().size();
        runAnew({"DataFile=" + name}, [&](TClavoraForm& form) {
            ASSERT_TRUE(MainDB->isOpen());
            ASSERT_EQ(errors().size(), told + 1) << "told as it opens";
            EXPECT_EQ(errors().back(), MiniDBTextParam(21, name));
            EXPECT_TRUE(DataReadOnly);
            EXPECT_TRUE(ClientPlaceUnsettled());
            EXPECT_FALSE(ClientTimeTravelFolder().has_value());
            logIn(form);
            ASSERT_TRUE(shellSession().LoggedIn);
            EXPECT_EQ(errors().size(), told + 1) << errors().back();
            // The logout leaves the program on the login, which opens the file anew and says it again.
            menu(form, "Logout1");
            EXPECT_TRUE(endCodes.empty());
        });
        for (std::size_t i = told; i < errors().size(); ++i)
            EXPECT_EQ(errors()[i], MiniDBTextParam(21, name)) << "no other box, no save refused";
        EXPECT_TRUE(filesIn(stick) == before) << "every file as it was";
    }
}

// The link a site points at its moved data while a station has the client open ("ln -sfn v2 cur.new && mv -T cur.new
// cur"): the station's next save is refused and says where the name leads now, nothing of either file goes into the
// other, and the client is left and opened anew from the file the name leads to.
TEST_F(OneFileOpeningTest, AClientWhoseLinkIsPointedElsewhereIsLeftAndOpenedAnew)
{
    const fs::path site = dir("site");
    fs::create_directories(site / "v1");
    const std::string one = (site / "v1" / "Data.cvd").string();
    const std::string two = (site / "v2" / "Data.cvd").string();
    std::int32_t key = 0;
    runAnew({"datapath=" + (site / "v1").string() + "/"}, [&key](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        TWriteAccess access(*MainDB);
        key = MainDB->newNamedRecord(kKindKey, "Haupteingang", "");
        MainDB->flushCacheAndSaveDB();
        access.end();
        menu(form, "Logout1");
    });
    ASSERT_NE(key, 0);
    fs::copy(site / "v1", site / "v2", fs::copy_options::recursive);
    {
        TMiniDB moved;
        ASSERT_TRUE(moved.openFile(two, "Clavora"));
        moved.setField(key, "n", "Umgezogen");
        moved.flushCacheAndSaveDB();
    }
    const auto pointTo = [&site](const char* folder) {
        fs::create_symlink(folder, site / "cur.new");
        fs::rename(site / "cur.new", site / "cur");
    };
    pointTo("v1");
    std::string twoBefore;
    runAnew({"datapath=" + (site / "cur").string() + "/"}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        TFrameKeysView& page = editKeyName(form, key, "Erster");
        EXPECT_EQ(MainDB->getField(key, "n"), "Erster");
        // Editing when the link is pointed elsewhere: the save is refused and told, after the box that says why.
        menu(form, "Ed1");
        page.KeyNameEd->setText("Zweiter");
        pointTo("v2");
        twoBefore = testsupport::readFileBytes(two);
        const std::size_t told = errors().size();
        page.SaveBtn->click();
        ASSERT_EQ(errors().size(), told + 2) << errors().back();
        std::string why = MiniDBTextParam(45, (site / "cur" / "Data.cvd").string());
        lngReplacePlaceholder(why, "%2", fs::weakly_canonical(two).string());
        lngReplacePlaceholder(why, "%3", fs::weakly_canonical(one).string());
        EXPECT_EQ(errors()[told], why);
        EXPECT_EQ(errors().back(), MiniDBText(1) + "\r" + (site / "cur" / "Data.cvd").string());
        EXPECT_EQ(page.KeyNameEd->text(), "Zweiter") << "still in edit mode, not taken for saved";
        EXPECT_EQ(MainDB->getField(key, "n"), "Erster");
        // The client is left once the box is read, from the message loop.
        for (int i = 0; i < 100 && shellSession().LoggedIn; ++i)
            QTest::qWait(20);
        EXPECT_FALSE(shellSession().LoggedIn);
        EXPECT_TRUE(endCodes.empty()) << "the program goes on";
        ASSERT_TRUE(MainDB->isOpen()) << "opened anew for the login";
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        EXPECT_EQ(MainDB->fileItself(), two);
        EXPECT_EQ(MainDB->getField(key, "n"), "Umgezogen");
        menu(form, "Logout1");
    });
    EXPECT_EQ(fieldInFile(one, key, "n"), "Erster");
    EXPECT_EQ(testsupport::readFileBytes(two), twoBefore);
    EXPECT_TRUE(fs::is_symlink(site / "cur"));
}

} // namespace
