// The keys-and-holders window and the work that hides the main window's pages, as the program wires them: what the
// main window shows meanwhile, and the window's controls inside its edges in German and English.
#include "tests/app/ui/ProgramWiring.h"

#include "admin/InventoryTakingUnit.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "shell/PictureHelpers.h"
#include "shell/ui/FrameSwitcher.h"

namespace
{

// The share of the points of the page area, outside the covered rectangle, that show the picture before in its faded
// form (each channel within a few steps); -1 when no such point was looked at.
double shareShownFaded(const QImage& before, const QImage& during, const QRect& pages, const QRect& covered)
{
    QImage faded = before.convertToFormat(kBitmapFormat);
    FadeBitmap(faded);
    const QImage now = during.convertToFormat(kBitmapFormat);
    int looked = 0;
    int same = 0;
    for (int y = pages.top(); y < pages.bottom(); y += 4)
        for (int x = pages.left(); x < pages.right(); x += 4) {
            if (covered.contains(x, y) || !faded.rect().contains(x, y) || !now.rect().contains(x, y))
                continue;
            ++looked;
            const QColor a = faded.pixelColor(x, y);
            const QColor b = now.pixelColor(x, y);
            same += std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
                    std::abs(a.blue() - b.blue()) <= 6;
        }
    return looked < 50 ? -1 : double(same) / looked;
}

// While the keys-and-holders window or the inventory import's file dialog is open, the main window shows its pages
// faded behind them: it showed an empty grey area, with the menu bar at most.
TEST_F(ProgramWiringTest, WhileWorkHidesThePagesTheMainWindowShowsThemFaded)
{
    const TInventoryDialogs savedDialogs = inventoryDialogs();
    runProgram({"datapath=" + base}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        pageCallbacks().showPage(pgKeys, true);
        QApplication::processEvents();
        // Compared where the user sees them, in the window: the client area moves up when the menu bar goes.
        QWidget* client = form.clientArea();
        const QImage before = form.grab().toImage();
        const QRect pages = frameSwitcher().bounds().translated(client->pos());
        ASSERT_FALSE(pages.isEmpty());

        double shownBehindWindow = -2;
        setKeysAndHoldersRunner([&](TWindowFrame& window, TKeysAndHoldersFrame&) {
            QApplication::processEvents();
            const QRect covered(window.mapTo(&form, QPoint(0, 0)), window.size());
            shownBehindWindow = shareShownFaded(before, form.grab().toImage(), pages, covered);
            return kModalClose;
        });
        menu(form, "ExportKeysAndHoldersExcel2");
        setKeysAndHoldersRunner({});
        EXPECT_GT(shownBehindWindow, 0.9) << "keys and holders";

        QApplication::processEvents();
        double shownBehindDialog = -2;
        inventoryDialogs().openSheet = [&](const std::string&) {
            QApplication::processEvents();
            shownBehindDialog = shareShownFaded(before, form.grab().toImage(), pages, {});
            return std::string();
        };
        menu(form, "ImportInventoryTaking1");
        EXPECT_GT(shownBehindDialog, 0.9) << "inventory import";

        // Afterwards the pages themselves again.
        QApplication::processEvents();
        EXPECT_TRUE(form.PageControl()->isVisible());
        EXPECT_TRUE(form.pageWidget(pgKeys)->isVisible());
        EXPECT_EQ(client->findChild<QLabel*>(QStringLiteral("ContentPicture")), nullptr);
    });
    inventoryDialogs() = savedDialogs;
}

// Every control of the keys-and-holders window lies inside the window and has the room its text asks for: "Defekte
// und verlorene Schlüssel anzeigen" was cut at the window's edge.
TEST_F(ProgramWiringTest, TheKeysAndHoldersWindowShowsItsControlsWhole)
{
    runProgram({"datapath=" + base, "DemoData"}, [&](TClavoraForm& form) {
        logIn(form);
        ASSERT_TRUE(shellSession().LoggedIn);
        // The size the program gives its window on a common screen (the offscreen one is smaller).
        form.resize(1080, 700);
        for (const TLngId language : {lngGerman, lngEnglish}) {
            SCOPED_TRACE(language == lngGerman ? "German" : "English");
            ASSERT_TRUE(form.SwitchProgramLanguage(language));
            std::vector<std::string> cut;
            bool ran = false;
            setKeysAndHoldersRunner([&](TWindowFrame& window, TKeysAndHoldersFrame& frame) {
                ran = true;
                QApplication::processEvents();
                const QRect inside = QRect(QPoint(0, 0), window.size())
                                         .intersected(QRect(window.mapFrom(&form, QPoint(0, 0)), form.size()));
                for (QWidget* control : frame.findChildren<QWidget*>()) {
                    if (!control->isVisible() || !qobject_cast<QAbstractButton*>(control))
                        continue;
                    const QRect shown(control->mapTo(&window, QPoint(0, 0)), control->size());
                    if (!inside.contains(shown) || control->width() < control->sizeHint().width())
                        cut.push_back(control->objectName().toStdString());
                }
                EXPECT_FALSE(frame.ShowDefectCheck->text().isEmpty());
                return kModalClose;
            });
            menu(form, "ExportKeysAndHoldersExcel2");
            setKeysAndHoldersRunner({});
            EXPECT_TRUE(ran);
            EXPECT_EQ(cut, std::vector<std::string>{});
        }
        ASSERT_TRUE(form.SwitchProgramLanguage(lngGerman));
    });
}

} // namespace
