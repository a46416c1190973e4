// The floor-plan view offscreen: loading floors, zooming and turning, placing and editing door symbols, importing
// and removing pictures, the external link, the hint, the full-screen window and opening a door's plan.
#include "admin/FloorplanUnit.h"
#include "admin/PictureToolsUnit.h"
#include "admin/ui/FloorplanFrameUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MetafileConverter.h"
#include "foundation/ui/QtMessagePump.h"
#include "shell/DesktopServices.h"
#include "shell/FeatureServices.h"
#include "shell/Services.h"
#include "shell/ui/FloorplanPlace.h"
#include "store/KeySystems.h"
#include "support/FileSizeLimit.h"
#include "support/MetafileSamples.h"
#include "tests/admin/FloorplanTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace
{

// A plan: white with black wall lines every 20 pixels.
QImage planPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    for (int x = 0; x < width; x += 20)
        painter.drawLine(x, 0, x, height - 1);
    return picture;
}

class TDoorChoice : public IObjectSelection
{
public:
    std::int32_t ChooseDoorOnFloor(std::int32_t building, const std::string& floor) override
    {
        asked.emplace_back(building, floor);
        return door;
    }
    std::int32_t ChooseBuilding() override { return 0; }
    std::int32_t door = 0;
    std::vector<std::pair<std::int32_t, std::string>> asked;
};

class FloorplanFrameTest : public FloorplanDbTest
{
protected:
    void SetUp() override
    {
        FloorplanDbTest::SetUp();
        doorColours() = TDoorColours{};
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        auto* layout = new QVBoxLayout(host.get());
        frame = new TFloorPlanFrame(host.get());
        layout->addWidget(frame);
        host->show();
        m_savedOpen = desktopServices().openAddress;
        desktopServices().openAddress = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        setFloorplanFileChooser([this](const std::string&, const std::string& filter, std::string& chosen) {
            filters.push_back(filter);
            if (nextFile.empty())
                return false;
            chosen = nextFile;
            return true;
        });
    }
    void TearDown() override
    {
        setFloorplanFileChooser({});
        setFloorplanPropsEditor({});
        desktopServices().openAddress = m_savedOpen;
        host.reset();
        FloorplanDbTest::TearDown();
    }

    std::string pictureFile(const std::string& floor = "EG") { return FloorplanPictureFileName(40, floor); }
    void writePlan(int width = 400, int height = 300, const std::string& floor = "EG")
    {
        std::filesystem::create_directories(FloorplanFolder().value());
        ASSERT_TRUE(planPicture(width, height).save(QString::fromStdString(pictureFile(floor)), "JPEG", 95));
    }
    QImage shown() const { return frame->Image->pixmap().toImage(); }

    std::unique_ptr<QWidget> host;
    TFloorPlanFrame* frame = nullptr;
    std::vector<std::string> opened;
    std::vector<std::string> filters;
    std::string nextFile;

private:
    std::function<bool(const std::string&)> m_savedOpen;
};

TEST_F(FloorplanFrameTest, NoBuildingNoPictureAndBrokenPicture)
{
    EXPECT_EQ(frame->infoText(0).toStdString(), "Bitte wählen Sie ein Gebäude.");
    EXPECT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    EXPECT_FALSE(frame->PlanShown());
    EXPECT_TRUE(frame->InfoPanel->isVisible());
    std::filesystem::create_directories(FloorplanFolder().value());
    testsupport::writeFileBytes(pictureFile(), "\xFF\xD8\xFF\xE0 broken");
    frame->ResetPictureCache();
    EXPECT_FALSE(frame->LoadFloor(40, "EG", 0, frame));
    EXPECT_EQ(frame->infoText(0).toStdString(), "Kein gültiges JPG-Bild.");
    EXPECT_TRUE(std::filesystem::exists(pictureFile())) << "the file stays";
}

// Counts the children laid over a window while it is watched: the wait panels.
class TOverlayWatch : public QObject
{
public:
    explicit TOverlayWatch(QWidget* window) { window->installEventFilter(this); }
    int added = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++added;
        return false;
    }
};

TEST_F(FloorplanFrameTest, TheLoadingPanelLiesOverTheGivenWindow)
{
    writePlan();
    QWidget window;
    const TOverlayWatch watch(&window);
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, &window));
    ASSERT_TRUE(frame->PlanShown());
    EXPECT_GE(watch.added, 1) << "the panel shows over the window given";
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty()) << "and goes when the picture is loaded";

    const int before = watch.added;
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, &window));
    EXPECT_EQ(watch.added, before) << "a floor already shown loads nothing";
}

TEST_F(FloorplanFrameTest, ZoomStepsAndTurns)
{
    writePlan();
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    ASSERT_TRUE(frame->PlanShown());
    EXPECT_EQ(frame->zoom(), 100);
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        frame->ZoomIn1Click();
        steps.push_back(frame->zoom());
    }
    EXPECT_EQ(steps, (std::vector<int>{150, 200, 200}));
    EXPECT_EQ(shown().size(), QSize(800, 600));
    frame->Visual->Zoom = 100;
    steps.clear();
    for (int i = 0; i < 4; ++i) {
        frame->ZoomOut1Click();
        steps.push_back(frame->zoom());
    }
    EXPECT_EQ(steps, (std::vector<int>{50, 25, 12, 12}));
    frame->ZoomIn1Click();
    EXPECT_EQ(frame->zoom(), 25);
    EXPECT_EQ(frame->ZoomLabel->text(), "25%");

    // Keys: "+", "-", Page Up, Page Down.
    EXPECT_TRUE(frame->HandleKeyPress('+'));
    EXPECT_EQ(frame->zoom(), 50);
    EXPECT_TRUE(frame->HandleKeyDown(Qt::Key_PageUp));
    EXPECT_EQ(frame->zoom(), 100);
    EXPECT_TRUE(frame->HandleKeyDown(Qt::Key_PageDown));
    EXPECT_EQ(frame->zoom(), 50);
    EXPECT_TRUE(frame->HandleKeyPress('-'));
    EXPECT_EQ(frame->zoom(), 25);
    EXPECT_FALSE(frame->HandleKeyPress('x'));

    frame->Visual->Zoom = 100;
    frame->Rotate90ccw1Click();
    EXPECT_EQ(frame->angle(), 270);
    EXPECT_EQ(shown().size(), QSize(300, 400));
    frame->Rotate90r1Click();
    EXPECT_EQ(frame->angle(), 0);
    frame->Rotate90r1Click();
    frame->Rotate90r1Click();
    frame->Rotate90r1Click();
    EXPECT_EQ(frame->angle(), 270);
    frame->Rotate90r1Click();
    EXPECT_EQ(frame->angle(), 0);
}

TEST_F(FloorplanFrameTest, TheCentrePointStaysCentredWhenZooming)
{
    writePlan(2400, 1800);
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    QScrollArea* box = frame->ScrollBox;
    box->horizontalScrollBar()->setValue(900);
    box->verticalScrollBar()->setValue(700);
    const auto centre = [&] {
        return QPoint(box->horizontalScrollBar()->value() + box->viewport()->width() / 2,
                      box->verticalScrollBar()->value() + box->viewport()->height() / 2) *
               100 / frame->zoom();
    };
    const QPoint before = centre();
    frame->ZoomIn1Click();
    EXPECT_LE((centre() - before).manhattanLength(), 4) << centre().x() << "," << centre().y();
    frame->ZoomOut1Click();
    frame->ZoomOut1Click();
    EXPECT_LE((centre() - before).manhattanLength(), 6) << centre().x() << "," << centre().y();
}

TEST_F(FloorplanFrameTest, EditorAndHintTurnWithThePicture)
{
    writePlan(400, 200);
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    frame->EditorPos = QPoint(10, 20);
    frame->HintCoord = QPoint(30, 40);
    frame->Rotate90r1Click();
    EXPECT_EQ(frame->EditorPos, QPoint(180, 10));
    EXPECT_EQ(frame->HintCoord, QPoint(160, 30));
    frame->Rotate90ccw1Click();
    EXPECT_EQ(frame->EditorPos, QPoint(10, 20));
    EXPECT_EQ(frame->HintCoord, QPoint(30, 40));
}

TEST_F(FloorplanFrameTest, PlacingEditingAndCancellingASymbol)
{
    writePlan();
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    // No floor-plan record yet: the display settings do nothing.
    int edited = 0;
    setFloorplanPropsEditor([&](TFloorplanPropsRec&) { return ++edited, true; });
    frame->FloorplanProps1Click();
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(recordsOfKindInFile(61), 0);

    frame->ImagePopupPopup(QPoint(100, 100));
    EXPECT_TRUE(frame->InsertDoorSymbol1->isEnabled());
    EXPECT_FALSE(frame->EditDoorSymbol1->isEnabled());
    frame->InsertDoorSymbol1Click();
    const std::int32_t plan = FindFloorplanRecord(40, "EG");
    ASSERT_NE(plan, 0);
    EXPECT_EQ(fieldInFile(plan, "n"), "Floorplan");
    const std::int32_t symbol = frame->Visual->SelectedSymbol;
    ASSERT_NE(symbol, 0);
    EXPECT_EQ(fieldInFile(symbol, "xy"), "100;100");
    EXPECT_EQ(fieldInFile(symbol, "dim"), "40");
    EXPECT_EQ(fieldInFile(symbol, "rot"), "2");
    EXPECT_TRUE(frame->EdPanel->isVisible());
    const QWidget* keys = frame->window()->focusWidget();
    EXPECT_TRUE(keys != frame->EdPanel && frame->EdPanel->isAncestorOf(keys))
        << "a control of the editor takes the keys";
    EXPECT_EQ(frame->DoorEd->text(), "---");
    EXPECT_EQ(frame->EditorPos, QPoint(114, 114));
    // The selected symbol shows in the selected colour.
    EXPECT_EQ(shown().pixel(101, 100), qRgb(0, 230, 255));
    EXPECT_EQ(shown().pixel(100, 100), qRgb(0, 0, 0)) << "the wall line stays";

    // Size 30 to 200 in steps of 10, rotation modulo 8, position in steps of 5 within the picture.
    for (int i = 0; i < 20; ++i)
        frame->SizeUpDownClick(true);
    EXPECT_EQ(frame->Visual->SelectedCoord.Size, 200);
    for (int i = 0; i < 20; ++i)
        frame->SizeUpDownClick(false);
    EXPECT_EQ(frame->Visual->SelectedCoord.Size, 30);
    frame->SizeUpDownClick(true);
    for (int i = 0; i < 7; ++i)
        frame->RotateUpDownClick(true);
    EXPECT_EQ(frame->Visual->SelectedCoord.Rotation, 1);
    frame->PosLeftRightClick(true);
    frame->PosUpDownClick(true);
    EXPECT_EQ(frame->Visual->SelectedCoord.X, 105);
    EXPECT_EQ(frame->Visual->SelectedCoord.Y, 95);
    for (int i = 0; i < 100; ++i)
        frame->PosLeftRightClick(true);
    EXPECT_EQ(frame->Visual->SelectedCoord.X, 400);
    for (int i = 0; i < 100; ++i)
        frame->PosUpDownClick(true);
    EXPECT_EQ(frame->Visual->SelectedCoord.Y, 0);

    // The door choice of the object selection window.
    TDoorChoice choice;
    choice.door = 51;
    const TScopedService<IObjectSelection> scoped(&choice);
    frame->SelectDoorBtnClick();
    ASSERT_EQ(choice.asked.size(), 1U);
    EXPECT_EQ(choice.asked[0], (std::pair<std::int32_t, std::string>{40, "EG"}));
    EXPECT_EQ(frame->DoorEd->text().toStdString(), "Tür 2");
    frame->HintEd->setText("  Notausgang  ");
    frame->EdSaveBtnClick();
    EXPECT_FALSE(frame->EdPanel->isVisible());
    EXPECT_EQ(fieldInFile(symbol, "xy"), "400;0");
    EXPECT_EQ(fieldInFile(symbol, "dim"), "40");
    EXPECT_EQ(fieldInFile(symbol, "rot"), "1");
    EXPECT_EQ(fieldInFile(symbol, "r"), "Notausgang");
    EXPECT_TRUE(linkedInFile(51, 62, symbol));
    // The next symbol starts with the last size and rotation.
    EXPECT_EQ(frame->NewSymbol.Size, 40);
    EXPECT_EQ(frame->NewSymbol.Rotation, 1);

    // Cancel drops the edits.
    frame->EditDoorSymbol1Click();
    frame->SizeUpDownClick(true);
    frame->PosUpDownClick(false);
    frame->EdCancelBtnClick();
    EXPECT_EQ(frame->Visual->SelectedCoord.Size, 40);
    EXPECT_EQ(frame->Visual->SelectedCoord.Y, 0);
    EXPECT_EQ(fieldInFile(symbol, "dim"), "40");

    // A second symbol elsewhere takes the template's size and rotation.
    frame->ImagePopupPopup(QPoint(200, 200));
    frame->InsertDoorSymbol1Click();
    const std::int32_t second = frame->Visual->SelectedSymbol;
    EXPECT_NE(second, symbol);
    EXPECT_EQ(fieldInFile(second, "dim"), "40");
    EXPECT_EQ(fieldInFile(second, "rot"), "1");
    EXPECT_EQ(fieldInFile(second, "r"), "");
    EXPECT_EQ(fieldInFile(second, "xy"), "200;200");
    frame->EdCancelBtnClick();

    // Now the floor has its record: the display settings are edited and applied.
    setFloorplanPropsEditor([&](TFloorplanPropsRec& props) {
        ++edited;
        props.DoorColor = 0x0000FF; // red
        props.StartZoom = 1;
        return true;
    });
    frame->FloorplanProps1Click();
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(fieldInFile(plan, "zoom"), "50");
    EXPECT_EQ(doorColours().door, 0x0000FFU);
    EXPECT_EQ(frame->zoom(), 100) << "the current zoom stays";
}

TEST_F(FloorplanFrameTest, TheHintShowsAtMostFourLines)
{
    writePlan();
    const std::int32_t plan = rawPlan(40, "EG");
    (void)rawSymbol(plan, {{"xy", "100;100"}, {"dim", "40"}, {"r", "Eingang"}});
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    frame->ImageMouseMove(QPoint(100, 100));
    ASSERT_TRUE(frame->HintPanel->isVisible());
    EXPECT_EQ(frame->HintLabels[0]->text(), "Eingang");
    EXPECT_EQ(frame->HintPanel->height(), 25);
    EXPECT_EQ(frame->HintCoord, QPoint(110, 110));
    EXPECT_LE(frame->HintPanel->width(), 320);
    // Hint, door, cylinder and keys: four lines of five possible are shown (the hint text is the first).
    const std::int32_t linked =
        rawSymbol(plan, {{"xy", "300;100"}, {"dim", "40"}, {"r", std::string(200, 'W').c_str()}});
    // A named locking system whose number is also the id of another record.
    const std::int32_t system = KeySystemNumberOfName("Hauptanlage");
    ASSERT_GT(system, 0);
    ASSERT_NE(db->getDisplayName(system), "Hauptanlage");
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        const std::int32_t cylinder = db->newRecord(6);
        db->setField(cylinder, "n", "Zyl 1");
        db->setField(cylinder, "ks", std::to_string(system).c_str());
        db->link(50, cylinder, 3, 6);
        const std::int32_t key = db->newRecord(4);
        db->setField(key, "n", "Schlüssel 1");
        db->link(50, key, 3, 4);
        db->link(50, linked, 3, 62);
    }
    frame->ImageMouseMove(QPoint(300, 100));
    ASSERT_TRUE(frame->HintPanel->isVisible());
    EXPECT_EQ(frame->HintPanel->height(), 73);
    EXPECT_EQ(frame->HintPanel->width(), 320);
    EXPECT_EQ(frame->HintLabels[1]->text(), "Tür 1");
    // The cylinder's locking system by its name, not the record whose id is the system's number.
    EXPECT_TRUE(frame->HintLabels[2]->text().endsWith(":  Zyl 1 (Hauptanlage)"))
        << frame->HintLabels[2]->text().toStdString();
    // A click on the panel hides it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(frame->HintPanel, &release);
    EXPECT_FALSE(frame->HintPanel->isVisible());
}

TEST_F(FloorplanFrameTest, TheShownPlanHasTheColouredBarOverItsLines)
{
    writePlan();
    const std::int32_t plan = rawPlan(40, "EG");
    (void)rawSymbol(plan, {{"xy", "100;150"}, {"dim", "60"}, {"rot", "4"}});
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    QApplication::processEvents();
    const QImage screenshot = frame->Image->grab().toImage();
    ASSERT_FALSE(screenshot.isNull());
    // The bar lies flat across the wall line at x = 100: the line stays dark, the background beside it is coloured.
    const QColor line = screenshot.pixelColor(100, 150);
    EXPECT_LT(line.red() + line.green() + line.blue(), 256);
    const QColor bar = screenshot.pixelColor(110, 150);
    EXPECT_GT(bar.red(), 230);
    EXPECT_GT(bar.green(), 200);
    EXPECT_LT(bar.blue(), 40);
    const QColor outside = screenshot.pixelColor(110, 100);
    EXPECT_GT(outside.blue(), 220);
}

TEST_F(FloorplanFrameTest, ImportingPicturesAndRefusingBadOnes)
{
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    const std::string png = dir.file("plan.png");
    ASSERT_TRUE(planPicture(320, 240).save(QString::fromStdString(png)));
    nextFile = png;
    frame->AddPlan1Click();
    ASSERT_EQ(filters.size(), 1U);
    EXPECT_NE(filters[0].find(";*.?mf|"), std::string::npos) << filters[0];
    EXPECT_TRUE(filters[0].ends_with("|WMF/EMF|*.?mf")) << filters[0];
    ASSERT_TRUE(std::filesystem::exists(pictureFile()));
    EXPECT_EQ(pictureFile(), FloorplanFolder().value() + "0028-4547.jpg");
    EXPECT_EQ(testsupport::readFileBytes(pictureFile()).substr(6, 4), "JFIF");
    ASSERT_TRUE(frame->PlanShown());
    EXPECT_EQ(shown().size(), QSize(320, 240));
    const std::string kept = testsupport::readFileBytes(pictureFile());

    // A damaged picture and a file that is no picture: the message, the old picture kept.
    testsupport::writeFileBytes(dir.file("broken.jpg"), "\xFF\xD8\xFF\xE0\x00\x10JFIF" + std::string(700, 'x'));
    testsupport::writeFileBytes(dir.file("broken.png"), "\x89PNG\r\n\x1a\n" + std::string(50, 'x'));
    testsupport::writeFileBytes(dir.file("notes.txt"), "text");
    const QByteArray emf = metafile_samples::Emf();
    const QByteArray wmf = metafile_samples::Wmf();
    testsupport::writeFileBytes(dir.file("broken.emf"), emf.left(emf.size() - 4).toStdString());
    testsupport::writeFileBytes(dir.file("broken.wmf"), wmf.left(wmf.size() / 2).toStdString());
    // A picture whose frame header claims 20000 x 20000 pixels, beyond what the reader may take.
    {
        QByteArray huge;
        QBuffer buffer(&huge);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(planPicture(64, 48).save(&buffer, "JPEG", 90));
        const qsizetype frameHeader = huge.indexOf("\xFF\xC0");
        ASSERT_GE(frameHeader, 0);
        for (const qsizetype at : {frameHeader + 5, frameHeader + 7}) {
            huge[at] = static_cast<char>(20000 >> 8);
            huge[at + 1] = static_cast<char>(20000 & 0xFF);
        }
        testsupport::writeFileBytes(dir.file("huge.jpg"), huge.toStdString());
    }
    // One that makes the converter loop for ever: refused once its time is up.
    testsupport::writeFileBytes(dir.file("looping.wmf"), metafile_samples::WmfWithEmptyBitmapHeader().toStdString());
    const TMetafileConverterLimits limits = metafileConverterLimits();
    TMetafileConverterLimits tight = limits;
    tight.timeoutMs = 1500;
    // Headers of pictures too large for the reader to give their size: refused for their size, not as damaged.
    {
        std::string bmp = "BM";
        const auto le32 = [&bmp](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le32(54 + 16);
        le32(0);
        le32(54);
        le32(40);
        le32(60000);
        le32(60000);
        bmp += std::string("\x01\x00\x18\x00", 4);
        bmp += std::string(24 + 16, '\0');
        testsupport::writeFileBytes(dir.file("huge.bmp"), bmp);
        std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x7f\xff\xff\xff\x00\x00\x00\x01\x08\x02\x00\x00\x00",
                        29);
        png += std::string(4, '\0');
        testsupport::writeFileBytes(dir.file("huge.png"), png);
    }
    // Every refusal says why, a metafile's too, and the box names the file.
    const std::string notOpened = "Das Bild konnte nicht geöffnet werden.";
    const std::string tooLarge = "\rDas Bild ist größer als " + std::to_string(kPictureReaderLimitMb) + " MB (";
    const std::pair<const char*, std::string> refusals[] = {
        {"broken.jpg", "\rDas Bild ist beschädigt."},
        {"broken.png", "\rDas Bild ist beschädigt."},
        {"notes.txt", "\rDie Datei ist kein Bild in einem bekannten Format."},
        {"broken.emf", "\rDie Metadatei ist beschädigt oder kann nicht umgewandelt werden."},
        {"broken.wmf", "\rDie Metadatei ist beschädigt oder kann nicht umgewandelt werden."},
        {"huge.jpg", tooLarge + "20000 x 20000 Pixel)."},
        {"huge.bmp", tooLarge + "60000 x 60000 Pixel)."},
        {"huge.png", tooLarge + "2147483647 x 1 Pixel)."},
        {"looping.wmf", "\rDie Umwandlung der Metadatei hat zu lange gedauert."},
    };
    for (const auto& [name, reason] : refusals) {
        const std::string said = notOpened + "\r" + dir.file(name) + reason;
        nextFile = dir.file(name);
        const std::size_t before = dialogs.requests().size();
        // Only the file that never converts waits for the short limit: on a loaded machine the helper's refusal of
        // a damaged file may take longer than that, and must not turn into a timeout.
        setMetafileConverterLimits(name == std::string("looping.wmf") ? tight : limits);
        frame->AddPlan1Click();
        ASSERT_EQ(dialogs.requests().size(), before + 1) << name;
        EXPECT_EQ(dialogs.last().text, said) << name;
        EXPECT_EQ(testsupport::readFileBytes(pictureFile()), kept) << name;
        EXPECT_TRUE(frame->PlanShown()) << name;
    }
    setMetafileConverterLimits(limits);

    // A picture folder that takes no more bytes: the message, the old picture kept and no temporary file left. (A
    // JFIF JPEG is used as it is, so the only write is the copy.)
    const std::string other = dir.file("other.jpg");
    ASSERT_TRUE(planPicture(300, 200).save(QString::fromStdString(other), "JPEG", 95));
    ASSERT_GT(testsupport::readFileBytes(other).size(), 1200U);
    nextFile = other;
    const std::size_t before = dialogs.requests().size();
    {
        const testsupport::FileSizeLimit limit(1000);
        frame->AddPlan1Click();
    }
    ASSERT_EQ(dialogs.requests().size(), before + 1);
    EXPECT_EQ(dialogs.last().text, "Das Bild konnte nicht im Ordner der Grundrisse gespeichert werden.");
    EXPECT_EQ(testsupport::readFileBytes(pictureFile()), kept);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FloorplanFolder().value()))
        ++files;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(shown().size(), QSize(320, 240));
}

TEST_F(FloorplanFrameTest, ImportingAMetafileShowsItDrawn)
{
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    const std::string wmf = dir.file("plan.wmf");
    testsupport::writeFileBytes(wmf, metafile_samples::Wmf().toStdString());
    nextFile = wmf;
    const std::size_t before = dialogs.requests().size();
    frame->AddPlan1Click();
    EXPECT_EQ(dialogs.requests().size(), before);
    ASSERT_TRUE(std::filesystem::exists(pictureFile()));
    EXPECT_EQ(testsupport::readFileBytes(pictureFile()).substr(6, 4), "JFIF");
    ASSERT_TRUE(frame->PlanShown());
    const QImage stored(QString::fromStdString(pictureFile()));
    ASSERT_EQ(stored.size(), QSize(3200, 1600));
    EXPECT_GT(stored.pixelColor(500, 800).blue(), 240);
    EXPECT_LT(stored.pixelColor(2500, 800).blue(), 20);
    EXPECT_GT(stored.pixelColor(2500, 800).red(), 240);
}

// Counts the paintings of wait panels and leaves a file at the first, for which a stand-in helper waits.
class TPanelPaintWatch : public QObject
{
public:
    explicit TPanelPaintWatch(std::string marker) : m_marker(std::move(marker)) {}
    int painted = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == "waitPanel" && painted++ == 0)
            testsupport::writeFileBytes(m_marker, "");
        return false;
    }

private:
    std::string m_marker;
};

// A stand-in helper that waits for the marker file before the real helper runs; without it, it waits until the
// converter's time is up, and the picture is refused.
std::string helperWaitingFor(const testsupport::TempDir& dir, const std::string& marker)
{
    const std::string slow = dir.file("slow-helper");
    testsupport::writeFileBytes(slow, "#!/bin/bash\nwhile [ ! -e '" + marker + "' ]; do sleep 0.02; done\nexec '" +
                                          metafileConverterProgram() + "' \"$@\"\n");
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    return slow;
}

// The panel is painted while the helper works: the helper goes on only once it was.
TEST_F(FloorplanFrameTest, TheWaitPanelShowsWhileTheHelperDrawsAMetafile)
{
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    const std::string helper = metafileConverterProgram();
    const std::string marker = dir.file("panel-painted");
    const std::string wmf = dir.file("plan.wmf");
    testsupport::writeFileBytes(wmf, metafile_samples::Wmf().toStdString());
    nextFile = wmf;
    const TMessagePumpFn pump = messagePump();
    installQtMessagePump();
    setMetafileConverterProgram(helperWaitingFor(dir, marker));
    TPanelPaintWatch watch(marker);
    qApp->installEventFilter(&watch);
    frame->AddPlan1Click();
    qApp->removeEventFilter(&watch);
    setMetafileConverterProgram(helper);
    setMessagePump(pump);
    EXPECT_GE(watch.painted, 1) << "the panel over the plan is drawn while the helper works";
    EXPECT_TRUE(frame->PlanShown());
}

// What the user does while the helper works, at the first message pump; the helper waits until it is done.
std::function<void()> gUserMeanwhile;
void userActsInPump()
{
    if (auto act = std::exchange(gUserMeanwhile, nullptr))
        act();
}

// Another floor chosen and the picture command given again while a picture converts: the picture goes to the floor
// it was chosen for, the other floor keeps its plan, and the second command is refused.
TEST_F(FloorplanFrameTest, APictureIsStoredOnTheFloorItWasChosenFor)
{
    writePlan(300, 200, "UG");
    const std::string upstairsPlan = testsupport::readFileBytes(pictureFile("UG"));
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    const std::string helper = metafileConverterProgram();
    const std::string marker = dir.file("user-done");
    const std::string wmf = dir.file("plan.wmf");
    testsupport::writeFileBytes(wmf, metafile_samples::Wmf().toStdString());
    nextFile = wmf;
    gUserMeanwhile = [&] {
        QTest::keyClick(frame->FloorCombo, Qt::Key_Down);
        EXPECT_EQ(frame->FloorCombo->currentText(), "UG");
        testsupport::writeFileBytes(marker, "");
        frame->AddPlan1->trigger();
    };
    const TMessagePumpFn pump = messagePump();
    setMessagePump(&userActsInPump);
    setMetafileConverterProgram(helperWaitingFor(dir, marker));
    frame->AddPlan1Click();
    setMetafileConverterProgram(helper);
    setMessagePump(pump);
    EXPECT_FALSE(gUserMeanwhile) << "the user acted while the helper worked";
    EXPECT_EQ(filters.size(), 1U) << "the second command asks for no file";
    EXPECT_EQ(testsupport::readFileBytes(pictureFile("UG")), upstairsPlan);
    ASSERT_TRUE(std::filesystem::exists(pictureFile("EG")));
    EXPECT_EQ(QImage(QString::fromStdString(pictureFile("EG"))).size(), QSize(3200, 1600));
    EXPECT_EQ(frame->CurrentFloor, "EG");
    EXPECT_TRUE(frame->PlanShown());
}

// A plan added in the full-screen window for a building whose doors have no floor could not be shown there again:
// the floor box stayed empty under "Bitte wählen Sie ein Stockwerk.". The floor without a name is offered, and no
// picture is taken while no floor is chosen.
TEST_F(FloorplanFrameTest, ThePlanOfDoorsWithoutAFloorIsOfferedAndNoFloorTakesNoPicture)
{
    frame->ScreenPanel->show();
    frame->fillHouseCombo();
    frame->HouseCombo->setCurrentIndex(frame->HouseCombo->findData(40));
    frame->HouseComboSelect();
    frame->FloorCombo->hidePopup();
    ASSERT_EQ(frame->FloorCombo->currentIndex(), -1);
    nextFile = dir.file("plan.png");
    ASSERT_TRUE(planPicture(200, 100).save(QString::fromStdString(nextFile), "PNG"));
    frame->AddPlan1Click();
    EXPECT_TRUE(filters.empty()) << "no floor chosen: no picture asked for";
    EXPECT_EQ(boxes(TMsgDlgType::Information), std::vector<std::string>{FloorPlanFrameText(3)});
    EXPECT_FALSE(std::filesystem::exists(FloorplanPictureFileName(40, "")));

    {
        TWriteAccess access(*db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(*db);
        const std::int32_t gate = db->newRecord(3);
        db->setField(gate, "n", "Tor");
        db->link(41, gate, 2, 3);
    }
    frame->HouseCombo->setCurrentIndex(frame->HouseCombo->findData(41));
    frame->HouseComboSelect();
    frame->FloorCombo->hidePopup();
    ASSERT_EQ(frame->FloorCombo->count(), 1);
    EXPECT_EQ(frame->FloorCombo->itemText(0).toStdString(), FloorPlanFrameText(10));
    frame->FloorCombo->setCurrentIndex(0);
    frame->FloorComboSelect();
    frame->AddPlan1Click();
    ASSERT_TRUE(std::filesystem::exists(FloorplanPictureFileName(41, "")));
    EXPECT_TRUE(frame->PlanShown());

    // Shown again from the window's boxes, as a user comes back to it.
    frame->ResetPictureCache();
    frame->HouseCombo->setCurrentIndex(frame->HouseCombo->findData(40));
    frame->HouseComboSelect();
    frame->HouseCombo->setCurrentIndex(frame->HouseCombo->findData(41));
    frame->HouseComboSelect();
    frame->FloorCombo->hidePopup();
    EXPECT_FALSE(frame->PlanShown());
    ASSERT_EQ(frame->FloorCombo->count(), 1);
    frame->FloorCombo->setCurrentIndex(0);
    frame->FloorComboSelect();
    EXPECT_TRUE(frame->PlanShown());
    EXPECT_EQ(frame->CurrentBuilding, 41);
    EXPECT_EQ(frame->CurrentFloor, "");
}

TEST_F(FloorplanFrameTest, RemovingThePictureSoftDeletesItsSymbols)
{
    writePlan();
    const std::int32_t plan = rawPlan(40, "EG");
    const std::int32_t a = rawSymbol(plan, {{"xy", "10;10"}, {"dim", "40"}});
    const std::int32_t b = rawSymbol(plan, {{"xy", "50;50"}, {"dim", "40"}});
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    dialogs.answer(mrNo);
    frame->DelPlan1Click();
    EXPECT_TRUE(std::filesystem::exists(pictureFile()));
    dialogs.answer(mrYes);
    frame->DelPlan1Click();
    EXPECT_EQ(dialogs.requests().back().text, "Möchten Sie diesen Grundriss und alle Türsymbole endgültig löschen?");
    EXPECT_FALSE(std::filesystem::exists(pictureFile()));
    readFile([&](TMiniDB& other) {
        EXPECT_FALSE(other.isActive(a));
        EXPECT_FALSE(other.isActive(b));
        EXPECT_FALSE(other.hasLinks(plan, 62));
    });
    EXPECT_FALSE(frame->PlanShown());
}

// A picture that cannot be deleted (here a folder in its place, which no user can unlink) keeps the symbols, and the
// user is told; a refused write keeps both the symbols and the picture.
TEST_F(FloorplanFrameTest, RemovingAPlanKeepsTheSymbolsWhenThePictureStays)
{
    writePlan();
    const std::int32_t plan = rawPlan(40, "EG");
    const std::int32_t a = rawSymbol(plan, {{"xy", "10;10"}, {"dim", "40"}});
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    const std::string kept = testsupport::readFileBytes(pictureFile());
    {
        TPlanOtherWorkstation bert(dataFile());
        ASSERT_TRUE(bert.holdWriteAccess());
        dialogs.answer(mrYes);
        frame->DelPlan1Click();
    }
    EXPECT_EQ(testsupport::readFileBytes(pictureFile()), kept);
    readFile([&](TMiniDB& other) { EXPECT_TRUE(other.isActive(a)); });

    std::filesystem::remove(pictureFile());
    std::filesystem::create_directories(pictureFile() + "/inside");
    dialogs.answer(mrYes);
    frame->DelPlan1Click();
    EXPECT_EQ(dialogs.last().text, "Das Bild konnte nicht gelöscht werden; die Türsymbole bleiben erhalten.");
    readFile([&](TMiniDB& other) {
        EXPECT_TRUE(other.isActive(a));
        EXPECT_TRUE(other.hasLinks(plan, 62));
    });
}

// The scroll bars belong to the picture shown: they take the size of a newly added picture and go with a removed
// one.
TEST_F(FloorplanFrameTest, TheScrollBarsFollowThePicture)
{
    writePlan(300, 200);
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    QApplication::processEvents();
    QScrollBar* across = frame->ScrollBox->horizontalScrollBar();
    QScrollBar* down = frame->ScrollBox->verticalScrollBar();
    EXPECT_EQ(across->maximum(), 0);

    const std::string large = dir.file("large.jpg");
    ASSERT_TRUE(planPicture(2000, 1500).save(QString::fromStdString(large), "JPEG", 95));
    nextFile = large;
    frame->AddPlan1Click();
    QApplication::processEvents();
    ASSERT_TRUE(frame->PlanShown());
    EXPECT_EQ(across->maximum(), 2000 - frame->ScrollBox->viewport()->width());
    EXPECT_EQ(down->maximum(), 1500 - frame->ScrollBox->viewport()->height());

    dialogs.answer(mrYes);
    frame->DelPlan1Click();
    QApplication::processEvents();
    EXPECT_FALSE(frame->PlanShown());
    EXPECT_EQ(across->maximum(), 0);
    EXPECT_EQ(down->maximum(), 0);
    EXPECT_FALSE(across->isVisible());
}

TEST_F(FloorplanFrameTest, TheExternalLinkIsStoredOpenedAsADocumentAndRemoved)
{
    writePlan();
    const std::string document = dir.file("plan.pdf");
    testsupport::writeFileBytes(document, "%PDF-1.4");
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    nextFile = document;
    frame->AddLink1Click();
    EXPECT_EQ(fieldInFile(40, "FpLnk4547"), document);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], "file://" + document);
    // Every load opens it again.
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    EXPECT_EQ(opened.size(), 2U);
    frame->DelLink1Click();
    EXPECT_EQ(fieldInFile(40, "FpLnk4547"), "");
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    EXPECT_EQ(opened.size(), 2U);

    // A script or a launcher is never opened; the third info line says so.
    const std::string script = dir.file("run.sh");
    testsupport::writeFileBytes(script, "#!/bin/sh\necho hi\n");
    const std::string launcher = dir.file("start.desktop");
    testsupport::writeFileBytes(launcher, "[Desktop Entry]\nExec=xterm\n");
    const std::string hidden = dir.file("notes.txt");
    testsupport::writeFileBytes(hidden, "#!/usr/bin/python3\nprint(1)\n");
    const std::string executable = dir.file("tool.pdf");
    testsupport::writeFileBytes(executable, "%PDF");
    ::chmod(executable.c_str(), 0755);
    for (const std::string& refused : {script, launcher, hidden, executable}) {
        EXPECT_FALSE(IsOpenableDocument(refused)) << refused;
        {
            TWriteAccess access(*db);
            TUpdateBracket update(*db);
            db->setField(40, "FpLnk4547", refused);
        }
        frame->ResetPictureCache();
        ASSERT_TRUE(frame->LoadFloor(40, "OG", 0, frame));
        ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
        EXPECT_EQ(opened.size(), 2U) << refused;
    }
    frame->ResetPictureCache();
    (void)frame->LoadFloor(40, "UG", 0, frame); // no picture: the info panel shows
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->setField(40, FloorplanLinkField("UG").c_str(), script);
    }
    frame->ResetPictureCache();
    (void)frame->LoadFloor(40, "UG", 0, frame);
    EXPECT_FALSE(frame->infoText(2).isEmpty());
    EXPECT_EQ(opened.size(), 2U);
}

TEST_F(FloorplanFrameTest, RightsAndRefusedWritesStoreNothing)
{
    writePlan();
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    TPlanOtherWorkstation bert(dataFile());
    ASSERT_TRUE(bert.holdWriteAccess());
    frame->ImagePopupPopup(QPoint(100, 100));
    frame->InsertDoorSymbol1Click();
    bert.release();
    EXPECT_EQ(recordsOfKindInFile(61), 0);
    EXPECT_EQ(recordsOfKindInFile(62), 0);
    EXPECT_FALSE(frame->EdPanel->isVisible());
    // The question whether to wait on for the other workstation, answered Cancel, and the refusal.
    ASSERT_EQ(dialogs.requests().size(), 2U);
    EXPECT_NE(dialogs.requests().front().text.find("Arbeitsplatz"), std::string::npos)
        << dialogs.requests().front().text;

    // A refused save of an edited symbol: the plan shows the symbol as stored, not the edits that were not kept.
    frame->ImagePopupPopup(QPoint(100, 100));
    frame->InsertDoorSymbol1Click();
    const std::int32_t symbol = frame->Visual->SelectedSymbol;
    ASSERT_NE(symbol, 0);
    frame->PosLeftRightClick(true);
    frame->SizeUpDownClick(true);
    ASSERT_TRUE(bert.holdWriteAccess());
    frame->EdSaveBtnClick();
    bert.release();
    EXPECT_EQ(fieldInFile(symbol, "xy"), "100;100");
    EXPECT_EQ(frame->Visual->SelectedCoord.X, 100);
    EXPECT_EQ(frame->Visual->SelectedCoord.Size, 40);
    EXPECT_EQ(shown().pixel(101, 100), qRgb(0, 230, 255)) << "drawn where it is stored";
}

// Without the doors right a user can neither place a symbol, nor open an existing one for editing, nor store the
// display settings: each is refused and nothing reaches the file.
TEST_F(FloorplanFrameTest, WithoutTheDoorsRightSymbolsAndSettingsStayAsTheyAre)
{
    writePlan();
    const std::int32_t plan = rawPlan(40, "EG");
    const std::int32_t symbol = rawSymbol(plan, {{"xy", "100;100"}, {"dim", "40"}});
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    auth.Levels[UserCanEditDoors] = UaNo;
    int edited = 0;
    setFloorplanPropsEditor([&](TFloorplanPropsRec& props) {
        props.Gray = true;
        return ++edited, true;
    });

    frame->ImagePopupPopup(QPoint(300, 200));
    frame->InsertDoorSymbol1Click();
    EXPECT_EQ(recordsOfKindInFile(62), 1) << "no symbol placed";
    EXPECT_FALSE(frame->EdPanel->isVisible());

    frame->ImagePopupPopup(QPoint(100, 100));
    ASSERT_EQ(frame->Visual->SelectedSymbol, symbol);
    frame->EditDoorSymbol1Click();
    EXPECT_FALSE(frame->EdPanel->isVisible()) << "no editing";

    frame->ImagePopupPopup(QPoint(300, 200));
    frame->FloorplanProps1Click();
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(fieldInFile(plan, "gray"), "");
    EXPECT_FALSE(dialogs.requests().empty()) << "the refusal is shown";
}

TEST_F(FloorplanFrameTest, FullScreenWindowTakesTheFrameAndGivesItBack)
{
    writePlan();
    ASSERT_TRUE(frame->LoadFloor(40, "EG", 0, frame));
    QWidget* parent = frame->parentWidget();
    const QRect geometry = frame->geometry();
    bool inWindow = false;
    bool screenBar = false;
    QTimer::singleShot(0, [&] {
        inWindow = !frame->Embedded() && frame->window() != host.get();
        screenBar = frame->ScreenPanel->isVisible();
        EXPECT_EQ(frame->HouseCombo->currentText().toStdString(), "Haus");
        EXPECT_EQ(frame->FloorCombo->currentText().toStdString(), "EG");
        EXPECT_TRUE(frame->HandleKeyDown(Qt::Key_Escape));
    });
    frame->FullScreenBtnClick();
    EXPECT_TRUE(inWindow);
    EXPECT_TRUE(screenBar);
    EXPECT_TRUE(frame->Embedded());
    EXPECT_EQ(frame->parentWidget(), parent);
    QApplication::processEvents();
    EXPECT_EQ(frame->geometry(), geometry);
    EXPECT_FALSE(frame->ScreenPanel->isVisible());
    EXPECT_TRUE(frame->FullScreenBtn->isEnabled());
}

TEST(FloorplanPropsForm, ShowsEditsAndResetsTheSettings)
{
    TFloorplanPropsForm form(nullptr);
    TFloorplanPropsRec props;
    props.StartZoom = 2;
    props.Gray = true;
    props.DoorColor = 255;
    props.SelectedColor = 65280;
    form.setProps(props);
    EXPECT_EQ(form.ZoomCombo->currentText(), "25%");
    EXPECT_TRUE(form.GrayCheck->isChecked());
    TFloorplanPropsRec back = form.props();
    EXPECT_EQ(back.StartZoom, 2);
    EXPECT_TRUE(back.Gray);
    EXPECT_EQ(back.DoorColor, 255U);
    EXPECT_EQ(back.SelectedColor, 65280U);
    form.ResetBtn->click();
    form.ZoomCombo->setCurrentIndex(1);
    back = form.props();
    EXPECT_EQ(back.StartZoom, 1);
    EXPECT_EQ(back.DoorColor, kDefaultDoorColor);
    EXPECT_EQ(back.SelectedColor, kDefaultSelectedColor);
}

// Closed by Escape, the settings give the window that opened them the keys back: without a window manager they went
// nowhere until a click.
TEST(FloorplanPropsForm, TheOpeningWindowHasTheKeysAfterwards)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTimer::singleShot(0, [] {
        if (QWidget* form = QApplication::activeModalWidget())
            QTest::keyClick(form, Qt::Key_Escape);
    });
    TFloorplanPropsRec props;
    props.StartZoom = 2;
    EXPECT_FALSE(EditFloorplanProps(&window, props));
    EXPECT_EQ(props.StartZoom, 2);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// The window's size follows its texts: the English "Colour of the selected door" is longer than the German text the
// window was built with, and is shown whole.
TEST(FloorplanPropsForm, LongerTranslatedTextsAreNotCut)
{
    TFloorplanPropsForm form(nullptr);
    auto* label = form.findChild<QLabel*>(QStringLiteral("SelectedColorLabel"));
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("Colour of the selected door"));
    form.show();
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->sizeHint().width());
}

// A stand-in for the doors page that offers only its place.
class TPlaceOnly : public IFloorplanPlace
{
public:
    explicit TPlaceOnly(QWidget* place) : m_place(place) {}
    QWidget* Place() override { return m_place; }
    void ShowPlace(bool) override {}
    TBuildingFloor SelectedFloor() override { return {}; }
    void PlanChanged() override {}

private:
    QWidget* m_place;
};

// The program's one view in a stand-in for the doors page's place: opening a door's plan in the full-screen window.
class ShowDoorTest : public FloorplanDbTest
{
protected:
    void SetUp() override
    {
        FloorplanDbTest::SetUp();
        place = std::make_unique<QWidget>();
        place->resize(600, 400);
        doorsPage = std::make_unique<TPlaceOnly>(place.get());
        installed = std::make_unique<TScopedService<IFloorplanPlace>>(doorsPage.get());
    }
    void TearDown() override
    {
        installed.reset();
        delete floorPlanFrame();
        place.reset();
        FloorplanDbTest::TearDown();
    }
    // Opens the door's plan; answers the building and floor the window showed, or nothing when none opened.
    std::optional<std::pair<std::int32_t, std::string>> shownFor(std::int32_t door, bool fallBack)
    {
        std::optional<std::pair<std::int32_t, std::string>> shown;
        QTimer::singleShot(0, [&] {
            TFloorPlanFrame* frame = floorPlanFrame();
            if (frame && !frame->Embedded()) {
                shown = std::make_pair(frame->CurrentBuilding, frame->CurrentFloor);
                selected = frame->Visual->SelectedSymbol;
                fullScreenEnabled = frame->FullScreenBtn->isEnabled();
                frame->CloseBtnClick();
            }
        });
        ShowDoorInFloorplan(door, fallBack);
        QApplication::processEvents();
        return shown;
    }
    void writePlan(std::int32_t building, const std::string& floor)
    {
        std::filesystem::create_directories(FloorplanFolder().value());
        ASSERT_TRUE(
            planPicture(200, 100).save(QString::fromStdString(FloorplanPictureFileName(building, floor)), "JPEG"));
    }
    std::unique_ptr<QWidget> place;
    std::unique_ptr<TPlaceOnly> doorsPage;
    std::unique_ptr<TScopedService<IFloorplanPlace>> installed;
    std::int32_t selected = 0;
    bool fullScreenEnabled = true;
};

TEST_F(ShowDoorTest, TheSymbolsFloorElseTheDoorsOwnFloorAndNothingWithoutPicture)
{
    EXPECT_EQ(shownFor(50, true), std::nullopt) << "no picture";
    writePlan(40, "EG");
    // Door 52 lies on "UG" but its symbol is on the plan of "EG".
    const std::int32_t plan = rawPlan(40, "EG");
    const std::int32_t symbol = rawSymbol(plan, {{"xy", "50;50"}, {"dim", "40"}});
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->link(52, symbol, 3, 62);
    }
    EXPECT_EQ(shownFor(52, false), std::make_optional(std::make_pair(std::int32_t{40}, std::string("EG"))));
    EXPECT_EQ(selected, symbol);
    EXPECT_FALSE(fullScreenEnabled) << "a frame opened in the window cannot go back to a hidden place";
    // Door 51 has no symbol: only with falling back its own floor is opened.
    EXPECT_EQ(shownFor(51, false), std::nullopt);
    EXPECT_EQ(shownFor(51, true), std::make_optional(std::make_pair(std::int32_t{40}, std::string("EG"))));
    // A door whose own floor has no picture.
    {
        TWriteAccess access(*db);
        TUpdateBracket update(*db);
        db->unlink(52, symbol, 3, 62);
    }
    EXPECT_EQ(shownFor(52, true), std::nullopt);
}

} // namespace
