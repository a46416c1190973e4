/*
 * Checks the window, font, file name and list helpers by comparing results with fixed
 * expectations, mostly from tables whose failure message names the input. Opening a folder is
 * tested with a recording function in place of the desktop's. The tests that change gRowMetrics or
 * desktopServices() copy the old value first and write it back at the end, so that later tests do
 * not depend on their order.
 */
#include "shell/DesktopServices.h"
#include "shell/WinHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(WinPlacement, CentresAndCutsToTheWorkArea)
{
    struct Case {
        QRect workArea;
        int width, height, leftReserve;
        QRect expected;
    };
    // In the first case the height becomes 1040 - 20 = 1020, the left edge (1920 - 1350) / 2 = 285
    // and the top 10. The second is too wide, so it fills the area without the 20 being taken off.
    // A left reserve moves the window left by half of it: 560 - 100 = 460 in the third. In the
    // last, 105 - 50 = 55 is raised to the area's left edge, 100.
    const Case cases[] = {
        // Height cut to the work area, then 20 less because the width fits.
        {QRect(0, 0, 1920, 1040), 1350, 1130, 0, QRect(285, 10, 1350, 1020)},
        {QRect(0, 0, 1920, 1040), 2000, 1040, 0, QRect(0, 0, 1920, 1040)},
        {QRect(0, 0, 1920, 1040), 800, 600, 200, QRect(460, 220, 800, 600)},
        {QRect(100, 50, 1000, 700), 990, 300, 100, QRect(100, 250, 990, 300)}, // never left of the work area
    };
    for (const Case& c : cases)
        EXPECT_EQ(centeredOnWorkArea(c.workArea, c.width, c.height, c.leftReserve), c.expected) << c.width;
}

TEST(WinFonts, ShrinkLowerBound)
{
    // The values fit size / 3 * 2 in whole numbers, but at least 8: 14 gives 4 * 2 = 8, 15 gives
    // 10, and 11 gives 6, raised to 8.
    const std::pair<int, int> cases[] = {{9, 8}, {10, 8}, {11, 8}, {12, 8}, {14, 8}, {15, 10}, {24, 16}};
    for (const auto& [size, bound] : cases)
        EXPECT_EQ(shrinkFontLowerBound(size), bound) << size;
}

TEST(WinDialogs, ExportAndPdfFileNames)
{
    // The export's name with the extension of the kind the dialog offers first.
    EXPECT_EQ(exportDialogFileName("/home/a/Liste.xlsx", "", true, ".xlsx"), "Liste.xlsx");
    // Just the last extension is exchanged; the dots of the date stay.
    EXPECT_EQ(exportDialogFileName("/home/a/Liste 18.12.2026.xlsx", "", true, ".csv"), "Liste 18.12.2026.csv");
    EXPECT_EQ(exportDialogFileName("", "", true, ".xlsx"), "Export.xlsx");
    EXPECT_EQ(exportDialogFileName("/tmp/Schlüssel.CSV", "Export.xlsx", false, ".xlsx"), "Schlüssel.xlsx");
    // A .txt file is not taken as an earlier export, so the second argument supplies the name.
    EXPECT_EQ(exportDialogFileName("notes.txt", "Export.csv", false, ".csv"), "Export.csv");
    EXPECT_EQ(exportDialogFileName("", "Alt 18.12.2026.xlsx", false, ".csv"), "Alt 18.12.2026.csv");

    // The PDF's name is proposed with its extension.
    EXPECT_EQ(documentDialogFileName("", "", true, "Document", ".pdf"), "Document.pdf");
    EXPECT_EQ(documentDialogFileName("/x/Personen 14.12.2026.pdf", "", true, "Document", ".pdf"),
              "Personen 14.12.2026.pdf");
    // Unlike an export's, a matching extension is kept as written, capitals included.
    EXPECT_EQ(documentDialogFileName("/x/Quittung 7.PDF", "Document.pdf", false, "Document", ".pdf"), "Quittung 7.PDF");
    EXPECT_EQ(documentDialogFileName("Quittung.doc", "Document.pdf", false, "Document", ".pdf"), "Document.pdf");
}

// A name saved without one of the kept extensions gets the document's; the dots of a date are none.
TEST(WinDialogs, SavedFileNamesEndInTheirExtension)
{
    const std::vector<std::string> documents{".pdf", ".docx"};
    // Only the file's own name counts: the folder a.pdf gives Liste no extension. A .docx stays
    // although .pdf is the default.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/Personen 14.12.2026", "/home/a/Personen 14.12.2026.pdf"},
        {"/home/a/Liste v1.5", "/home/a/Liste v1.5.pdf"},
        {"/home/a/Personen 14.12.2026.pdf", "/home/a/Personen 14.12.2026.pdf"},
        {"/home/a/Quittung.PDF", "/home/a/Quittung.PDF"},
        {"/home/a/Bericht.docx", "/home/a/Bericht.docx"},
        {"/home/a.pdf/Liste", "/home/a.pdf/Liste.pdf"},
    };
    for (const auto& [file, saved] : cases)
        EXPECT_EQ(savedFileName(file, documents, ".pdf"), saved) << file;
}

TEST(WinLists, RowMetricsAndTabSplit)
{
    const TRowMetrics saved = gRowMetrics;
    EXPECT_EQ(gRowMetrics.height, 16);
    // A text height of 13 gives rows of 16, with the text starting (16 - 13) / 2 = 1 below the
    // top.
    EXPECT_EQ(setRowMetrics(13), 16);
    EXPECT_EQ(gRowMetrics.textTop, 1);
    gRowMetrics = saved;

    // Later tabs stay in the right part.
    const TTabSplit split = splitAtFirstTab("Tür 1\t3\tx");
    EXPECT_TRUE(split.hasTab);
    EXPECT_EQ(split.left, "Tür 1");
    EXPECT_EQ(split.right, "3\tx");
    EXPECT_FALSE(splitAtFirstTab("plain").hasTab);
}

TEST(WinDesktop, OnlyAbsolutePathsAreExplored)
{
    TDesktopServices saved = desktopServices();
    std::vector<std::string> opened;
    // Captures opened by reference, so the saved services must be back before this test returns.
    desktopServices().exploreFolder = [&](const std::string& p) {
        opened.push_back(p);
        return true;
    };
    EXPECT_TRUE(ExploreFolder("/srv/daten"));
    EXPECT_FALSE(ExploreFolder("daten"));
    EXPECT_FALSE(ExploreFolder(""));
    // The refused paths never reached the service.
    EXPECT_EQ(opened, std::vector<std::string>{"/srv/daten"});
    desktopServices() = saved;
}
