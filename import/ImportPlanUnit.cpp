/*
 * Reads a locking-plan sheet into a grid and works out where its parts lie. LoadSheetFile fills
 * the grid and hands over to AnalyseLoadedSheet, which classes every cell, detects the matrix and
 * then has AnalyseSheet find the title row, the group-key title column and the columns and rows of
 * the single terms. The order matters, because a detected matrix limits where the two title
 * searches look. The user's definitions in manual() go before what the searches find. Title
 * keywords come from a keyword file kept once for the whole program, so without it hardly a column
 * is found by its title. CellRole and CellHint only read the results.
 */
#include "import/ImportPlanUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "tables/ExcelUnit.h"
#include "tables/FileRefusals.h"
#include "shell/ProgramFiles.h"
#include "store/CoreTexts.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace
{

TLngUnitTexts& planUnitTexts()
{
    // The numbers are the keys PlanUnitText looks up, for example 5 and 9 in SetUpPlanTerms, so a
    // text may be reworded but not renumbered. They are separate from the numbers of the keyword
    // file.
    static TLngUnitTexts table(
        "ImportPlanUnit",
        {{1, "Mehrere bereits vorhandene Zylinder mit gleicher Position %1 gefunden."},
         {2, "Mehrere bereits vorhandene Türen mit gleicher Position %1 gefunden."},
         {3, "schliessplan-erfassen.html"},
         {4, "Bitte laden Sie eine Tabellendatei."},
         {5, "Einzelschlüssel"},
         {6, "Wählen Sie die Optionen und klicken Sie dann auf \"Import ausführen\", um fortzufahren."},
         {7, "Der Inhalt der Tabelle wurde nicht richtig erkannt."},
         {8, "Schließnummer + Länge  (empfohlen)"},
         {9, "Schlüssel-Anzahl"},
         {10, "Zylinder-Anzahl"},
         {11, "Zylinder-Typ"},
         {12, "Zylinder-Länge"},
         {13, "Oberfläche"},
         {14, "wie die Türbezeichnung"},
         {15, "Schließnummer + Türbezeichnung"},
         {16, "wie Spalte \"Zylinder\""},
         {17, "Es fehlt eine Spalte, die für die gewünschte Benennung der Zylinder erforderlich ist."},
         {18, "Bemerkung zum Schlüssel"},
         {19, "Bemerkung zum Zylinder"},
         {20, "Bemerkung zur Tür"},
         {21, "Schlüssel-Typ"},
         {22, "Anzahl Gruppenschlüssel"},
         {23, "Wollen Sie wirklich alle Bereichsdefinitionen entfernen?"},
         {24, "Prüfen Sie die Datenbereiche (grün) oder definieren Sie sie manuell (rechte Maustaste)"},
         {25, "wie Spalte \"Zylinder\" + Länge"},
         {26, "ohne Zylinder"}});
    return table;
}

// Holds the one keyword environment that all sheets share; null means that no keyword file is
// loaded. LockingPlanText and PlanTranslate both have to cope with null.
std::unique_ptr<TLngEnvironment>& planLng()
{
    static std::unique_ptr<TLngEnvironment> env;
    return env;
}

// The keyword file follows the program's language.
TLngEnvironment* planLngInLanguage()
{
    TLngEnvironment* env = planLng().get();
    if (!env)
        return nullptr;
    // The language is set anew on each call, so a change of the program's language takes effect
    // with the next keyword read. Without a program environment or a chosen language German is
    // used.
    TLngId language = gLngEnv ? gLngEnv->currentLanguage() : lngNone;
    if (language == lngNone)
        language = lngGerman;
    env->setCurrentLanguage(language);
    return env;
}

std::string upper(std::string_view text)
{
    return lngUpperText(text);
}

// Works byte by byte, so chars may hold ASCII only. A byte of a UTF-8 umlaut in it would also be
// cut out of other characters.
void eraseChars(std::string& text, std::string_view chars)
{
    std::erase_if(text, [&](char c) { return chars.find(c) != std::string_view::npos; });
}

// A title cell as it is compared: trimmed, control characters as blanks, no two blanks in a row, upper-cased.
std::string titleKey(std::string_view text)
{
    std::string s(trimBlanks(text));
    // The cast matters: the bytes of an umlaut are 128 or more and would count as negative in a
    // signed char, so they would be turned into blanks too.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    for (std::size_t p; (p = s.find("  ")) != std::string::npos;)
        s.erase(p, 1);
    return upper(s);
}

// The keyword lines, upper-cased; an empty alternative would match every empty title cell and is dropped.
std::vector<std::string> alternatives(const std::string& manualTitle, const std::string& keywords)
{
    std::vector<std::string> result;
    // A title the user has defined replaces the keywords altogether and stays one alternative,
    // even if it holds a line break.
    if (!manualTitle.empty()) {
        result.push_back(upper(manualTitle));
        return result;
    }
    const std::string all = upper(keywords);
    std::size_t p = 0;
    // The test is <= so that a text ending in a line break gets one last pass with an empty line,
    // which is then dropped. Empty keywords thus give an empty list, and the callers report "not
    // found".
    while (p <= all.size()) {
        const std::size_t nl = all.find('\n', p);
        const std::string line = all.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
        if (!line.empty())
            result.push_back(line);
        if (nl == std::string::npos)
            break;
        p = nl + 1;
    }
    return result;
}

// Takes the text only if it is a number from end to end: "12" passes, while "12a", " 12" and a
// number too large for long long fail. A minus sign passes, so callers check the range themselves.
bool parseWholeNumber(std::string_view text, long long& value)
{
    if (text.empty())
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// The language-file texts of the information columns in the order they are located.
struct TColumnText {
    // Index into TPlanTerms::ColIndex, where the located column is stored.
    int variable;
    // Number for LockingPlanText, thus of the keyword file and not of PlanUnitText. The numbers do
    // not follow the order of the table, as pcFloor with 18 shows.
    int text;
};
constexpr TColumnText kColumnTexts[] = {
    {pcPosition, 1},   {pcCylinder, 2},        {pcDoor, 3},          {pcRoom, 4},         {pcRoomNo, 5},
    {pcSingleKey, 6},  {pcKeyCount, 7},        {pcCylinderCount, 8}, {pcCylinderType, 9}, {pcClosing, 10},
    {pcLengthA, 11},   {pcLengthB, 12},        {pcSurface, 13},      {pcBuilding, 14},    {pcFloor, 18},
    {pcKeyRemark, 15}, {pcCylinderRemark, 16}, {pcDoorRemark, 17}};

} // namespace

std::string PlanUnitText(int n)
{
    return planUnitTexts().text(n);
}

// Sorts a cell into mark, empty or not part of a matrix; the matrix detection runs through the
// first two and stops at the third. Only leading blanks are skipped, so "X" followed by a blank
// has two characters and is kCellNone.
std::uint8_t ClassifyMatrixCell(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    if (text.empty())
        return kCellEmpty;
    // Counted in characters, so that an umlaut is one.
    const std::size_t length = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Only ASCII letters are raised, which is enough because the words and letters compared below
    // are all ASCII. A single umlaut begins with a byte that matches no case and ends as
    // kCellNone.
    const std::string up = asciiUpperCopy(text);
    if (length == 1) {
        switch (up[0]) {
        case 'C':
        case 'Z':
            return 'Z';
        case 'I':
            return 'I';
        case 'M':
            return 'M';
        case 'O':
        case 'U':
        case 'X':
            return kCellCross;
        default:
            return kCellNone;
        }
    }
    // Up to seven characters can still be a numbered Z or a yes/no word: "Z12" gives 'Z', "ja" a
    // cross. "nein" and "false" count as empty, so a column filled with yes and no still reads as
    // one unbroken matrix column.
    if (length <= 7) {
        if (up.size() >= 2 && up[0] == 'Z' && up[1] >= '0' && up[1] <= '9')
            return 'Z';
        if (up == "FALSE" || up == "NEIN" || up == "NO")
            return kCellEmpty;
        if (up == "TRUE" || up == "JA" || up == "YES")
            return kCellCross;
    }
    return kCellNone;
}

std::string CleanCell(std::string_view text)
{
    std::string s(trimBlanks(text));
    std::replace(s.begin(), s.end(), '\v', ' ');
    for (std::size_t p; (p = s.find("  ")) != std::string::npos;)
        s.erase(p, 1);
    return s;
}

// The comparison is exact, so "gs" gives 0, and a leading blank makes the word empty and gives 0
// as well. Pass cleaned text: "GS 3" then gives 2.
int KeyTypeOfText(std::string_view text)
{
    const std::string_view word = text.substr(0, text.find(' '));
    if (word == "E" || word == "ES")
        return 1;
    if (word == "GS")
        return 2;
    if (word == "GHS")
        return 5;
    if (word == "I" || word == "Z")
        return 8;
    if (word == "M")
        return 9;
    return 0;
}

std::string DefaultPlanLanguageFile()
{
    return SystemFilePath("Languages/LockingPlan.lng", false, false);
}

bool PlanLanguageLoaded()
{
    return planLng() != nullptr;
}

// Reads into a fresh environment and swaps it in only after success, so a failed load leaves a
// keyword file loaded earlier in use.
bool LoadPlanLanguage(const std::string& path)
{
    auto env = std::make_unique<TLngEnvironment>();
    if (!env->loadFile(path, false))
        return false;
    planLng() = std::move(env);
    return true;
}

void FreePlanLanguage()
{
    planLng().reset();
}

// Returns an empty text when no keyword file is loaded. The "|" become line breaks because
// alternatives() splits the keywords at them.
std::string LockingPlanText(int n)
{
    TLngEnvironment* env = planLngInLanguage();
    if (!env)
        return {};
    std::string text = env->numberedText(n).Text;
    std::replace(text.begin(), text.end(), '|', '\n');
    return std::string(trimBlanks(text));
}

// Gives the German word back when no keyword file is loaded, so FindTitleRow and
// FindGroupKeyTitleColumn can still search German sheets.
std::string PlanTranslate(std::string_view german)
{
    TLngEnvironment* env = planLngInLanguage();
    if (!env)
        return std::string(german);
    return env->translate(german, lngGerman).Text;
}

// Fills in the names CellHint shows; finding the columns does not depend on them. The texts are
// fixed at the time of the call, so after a change of language it has to be called again.
void SetUpPlanTerms(TPlanTerms& terms)
{
    auto& t = terms.ColTerm;
    t[pcPosition] = CoreText(35);
    t[pcClosing] = CoreText(120);
    t[pcDoor] = CoreText(3);
    t[pcRoom] = CoreText(87);
    t[pcRoomNo] = CoreText(121);
    t[pcSingleKey] = PlanUnitText(5);
    t[pcKeyCount] = PlanUnitText(9);
    t[pcCylinder] = TextCylinder().Text;
    t[pcCylinderCount] = PlanUnitText(10);
    t[pcCylinderType] = PlanUnitText(11);
    t[pcLengthA] = PlanUnitText(12) + " A";
    t[pcLengthB] = PlanUnitText(12) + " B";
    t[pcSurface] = PlanUnitText(13);
    t[pcBuilding] = TextBuilding().Text;
    t[pcFloor] = CoreText(88);
    t[pcKeyRemark] = PlanUnitText(18);
    t[pcCylinderRemark] = PlanUnitText(19);
    t[pcDoorRemark] = PlanUnitText(20);
    terms.GsTerm[pgGroupKey] = CoreText(127);
    terms.GsTerm[pgKeyType] = PlanUnitText(21);
    terms.GsTerm[pgKeyCount] = PlanUnitText(22);
    terms.GsTerm[pgGroup] = CoreText(128);
}

// ---- the sheet ----

TPlanSheet::TPlanSheet(TIndiDefList* manual) : m_manual(manual) {}

// Clears the codes together with the areas, so code() answers kCellNone for every cell until the
// next analysis. The user's definitions in manual() stay as they are.
void TPlanSheet::Prepare()
{
    Grid.setColCount(2);
    Grid.setRowCount(2);
    Grid.setCell(1, 1, {});
    Grid.setRowCount(40);
    MatrixRect = {};
    m_codes.clear();
    m_codeRows = 0;
    ResetDetection();
    FirstDataRow = -1;
    FirstGsCol = -1;
    Recognised = false;
}

void TPlanSheet::SetSheetRows(const std::vector<std::vector<std::string>>& rows)
{
    TGridUpdate update(Grid);
    std::size_t cols = 0;
    for (const auto& r : rows)
        cols = std::max(cols, r.size());
    Grid.setColCount(2);
    Grid.setRowCount(2);
    Grid.setCell(1, 1, {});
    // One column and one row are added for the headings at index 0, and an empty sheet still gets
    // one cell: three rows with at most five cells make a grid of 6 columns and 4 rows.
    Grid.setColCount(static_cast<int>(std::max<std::size_t>(cols, 1)) + 1);
    Grid.setRowCount(static_cast<int>(std::max<std::size_t>(rows.size(), 1)) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Every line break of a cell is one LF, as a loaded file's cells hold them.
            std::string text = rows[r][c];
            CleanCellTextKeepingLines(text);
            std::string_view trimmed = text;
            while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= 32)
                trimmed.remove_suffix(1);
            // A filled cell is stored with one blank in front, so code reading Grid.cell directly
            // has to trim before it compares, as titleKey and IsNumberingRow do.
            Grid.setCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1,
                         trimmed.empty() ? std::string() : " " + std::string(trimmed));
        }
    for (int c = 1; c < Grid.colCount(); ++c)
        Grid.setCell(c, 0, ColumnLetters(c));
    for (int r = 1; r < Grid.rowCount(); ++r)
        Grid.setCell(0, r, std::to_string(r));
}

bool TPlanSheet::LoadSheetFile(const std::string& fileName, std::string* refusal)
{
    TReadExcel reader;
    // The file is opened before the grid is touched, so a file that cannot be opened leaves the
    // sheet shown so far in place.
    if (!reader.OpenFile(fileName)) {
        if (refusal)
            *refusal = SheetFaultText(reader.Fault);
        else
            ShowFileRefused(fileName, SheetFaultText(reader.Fault));
        return false;
    }
    {
        TGridUpdate update(Grid);
        Grid.setColCount(2);
        Grid.setRowCount(2);
        Grid.setCell(1, 1, {});
        // The line breaks stay, each one LF: a remark takes a line for each, every other reading a blank.
        if (!reader.CopyToGrid(&Grid, 1, 1, true, TReadExcel::TLineBreaks::Kept))
            return false;
        for (int c = 1; c < Grid.colCount(); ++c)
            Grid.setCell(c, 0, ColumnLetters(c));
        for (int r = 1; r < Grid.rowCount(); ++r)
            Grid.setCell(0, r, std::to_string(r));
    }
    // Set only once the cells are in the grid, so a file that could not be read is not remembered
    // as the last table.
    manual().LastTableFile = fileName;
    AnalyseLoadedSheet();
    return true;
}

// A term that was not located has the index -1, and the check turns it into an empty text, so
// callers can pass an index without testing it.
std::string TPlanSheet::cellText(int col, int row) const
{
    if (col < 1 || row < 1)
        return {};
    return CleanCell(CellTextOnOneLine(Grid.cell(col, row)));
}

std::string TPlanSheet::cellLines(int col, int row) const
{
    if (col < 1 || row < 1)
        return {};
    const std::string& text = Grid.cell(col, row);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(CleanCell(std::string_view(text).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Finds the first and the last line with text; empty lines between them stay. The lines "",
    // "A", "", "B", "" give "A", an empty line and "B". If all lines are empty, first is the end
    // and the loop adds nothing.
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return !l.empty(); });
    std::string out;
    for (auto it = first; it != lines.end() && it < last.base(); ++it)
        out += (it == first ? "" : "\n") + *it;
    return out;
}

// Steps through the codes with the row count they were built with, not with the grid's present
// one. This keeps them valid after AnalyseLoadedSheet has cut rows off the end.
std::uint8_t TPlanSheet::code(int col, int row) const
{
    if (col < 0 || row < 0 || row >= m_codeRows || col >= Grid.colCount())
        return kCellNone;
    const std::size_t i =
        static_cast<std::size_t>(col) * static_cast<std::size_t>(m_codeRows) + static_cast<std::size_t>(row);
    return i < m_codes.size() ? m_codes[i] : kCellNone;
}

// Drops the titles found and the term indexes, but neither FirstDataRow and FirstGsCol nor
// MatrixRect. AnalyseSheet only adds to AutoTitles, so without this call before a new analysis the
// old titles would stay marked.
void TPlanSheet::ResetDetection()
{
    AutoTitles.Clear();
    Terms.resetIndexes();
}

void TPlanSheet::BuildMatrixCodes()
{
    m_codeRows = Grid.rowCount();
    m_codes.assign(static_cast<std::size_t>(Grid.colCount()) * static_cast<std::size_t>(m_codeRows), kCellNone);
    // The codes of columns 0 and 1 stay kCellNone, so the heading column and the first sheet
    // column cannot become part of a detected matrix.
    for (int c = 2; c < Grid.colCount(); ++c)
        for (int r = Grid.fixedRows(); r < m_codeRows; ++r)
            m_codes[static_cast<std::size_t>(c) * static_cast<std::size_t>(m_codeRows) + static_cast<std::size_t>(r)] =
                ClassifyMatrixCell(Grid.cell(c, r));
    DetectMatrix();
}

namespace
{

// What one column looks like as a matrix column: Top to Bottom is the unbroken run of marks and
// empty cells around the lowest mark, FirstMark and LastMark are the outermost marks in it. All
// rows are -1 if the column has no mark.
struct TMatrixColInfoRec {
    bool IsMatrix = false;
    int Top = -1;
    int FirstMark = -1;
    int LastMark = -1;
    int Bottom = -1;
    int Count = 0;
};

// Starts from the lowest mark and grows the run up and down until a cell that is neither mark nor
// empty. With text in row 2, marks in rows 4 and 6 and the other cells down to row 7 empty, Top is
// 3, FirstMark 4, LastMark 6, Bottom 7 and Count 5. Row 1 is left out.
TMatrixColInfoRec analyseMatrixColumn(const TPlanSheet& sheet, int col, int rowCount)
{
    TMatrixColInfoRec rec;
    for (int r = rowCount - 1; r >= 2; --r)
        if (IsMatrixMark(sheet.code(col, r))) {
            rec.LastMark = r;
            break;
        }
    if (rec.LastMark < 0)
        return rec;
    for (int r = rec.LastMark; r >= 2; --r) {
        const std::uint8_t c = sheet.code(col, r);
        if (c == kCellEmpty)
            rec.Top = r;
        else if (IsMatrixMark(c))
            rec.Top = rec.FirstMark = r;
        else
            break;
    }
    for (int r = rec.LastMark; r < rowCount; ++r) {
        const std::uint8_t c = sheet.code(col, r);
        if (c == kCellEmpty)
            rec.Bottom = r;
        else if (IsMatrixMark(c))
            rec.Bottom = rec.LastMark = r;
        else
            break;
    }
    // A run of a single row does not count as a matrix column.
    rec.IsMatrix = rec.Bottom - rec.Top > 0;
    if (rec.IsMatrix)
        rec.Count = rec.Bottom - rec.Top + 1;
    return rec;
}

} // namespace

void TPlanSheet::DetectMatrix()
{
    // Left at -1 is the sign for "no matrix" that the other methods test; it stays so on each
    // early return below, whatever the other three sides hold.
    MatrixRect.Left = -1;
    const int rows = Grid.rowCount();
    const int cols = Grid.colCount();
    if (rows < 4 || cols < 4)
        return;
    std::vector<TMatrixColInfoRec> info(static_cast<std::size_t>(cols));
    int matrixCols = 0;
    long long sum = 0;
    for (int c = 2; c < cols; ++c) {
        info[static_cast<std::size_t>(c)] = analyseMatrixColumn(*this, c, rows);
        if (info[static_cast<std::size_t>(c)].IsMatrix) {
            ++matrixCols;
            sum += info[static_cast<std::size_t>(c)].Count;
        }
    }
    if (matrixCols == 0)
        return;
    // Columns with a run shorter than the average are passed over, so that a stray "x" in a text
    // column does not shape the matrix. Runs of 40, 40 and 3 rows average 27 in whole numbers, and
    // the third column drops out.
    const long long average = sum / matrixCols;
    TMatrixRect rect{-1, 2, -1, rows - 1};
    bool any = false;
    for (int c = 2; c < cols; ++c) {
        const TMatrixColInfoRec& i = info[static_cast<std::size_t>(c)];
        if (!i.IsMatrix || i.Count < average)
            continue;
        if (!any)
            rect.Left = c;
        rect.Right = c;
        // The rows are the overlap of all accepted runs: runs of rows 3 to 40 and 5 to 42 give 5
        // to 40. The columns reach from the first accepted to the last, so a column passed over in
        // between still lies inside.
        rect.Top = std::max(rect.Top, i.Top);
        rect.Bottom = std::min(rect.Bottom, i.Bottom);
        any = true;
    }
    // One column alone is not taken for a matrix.
    if (!any || rect.Left == rect.Right)
        return;
    MatrixRect = rect;
}

int TPlanSheet::FindTitleRow() const
{
    const std::string door = upper(PlanTranslate("Tür"));
    const std::string cylinder = upper(PlanTranslate("Zylinder"));
    const std::string room = upper(PlanTranslate("Raumbezeichnung"));
    const std::string floor = upper(TranslateFromGerman("Stockwerk").Text);
    const std::string pos = " " + upper(PlanTranslate("Pos")) + " ";
    const std::string sla = " " + upper(PlanTranslate("SLA")) + " ";
    const std::string zya = " " + upper(PlanTranslate("ZYA")) + " ";
    // With a detected matrix only the columns to its left are searched, so the texts above the
    // matrix cannot pass for titles.
    const int lastCol = MatrixRect.Left > 0 ? MatrixRect.Left - 1 : Grid.colCount() - 1;
    int firstTitle = -1;
    int title = -1;
    for (int r = Grid.fixedRows(); r < Grid.rowCount(); ++r) {
        // The blanks around the cells let words such as " POS " match only as whole words, even in
        // the first and last cell. Dots and hyphens go first, so "Pos." is found as well.
        std::string text = " ";
        for (int c = Grid.fixedCols(); c <= lastCol; ++c)
            text += CellTextOnOneLine(Grid.cell(c, r)) + " ";
        eraseChars(text, "-.");
        text = upper(text);
        auto has = [&](const std::string& word) { return !word.empty() && text.find(word) != std::string::npos; };
        if (firstTitle < 0 && (has(door) || has(cylinder) || has(room) || has(floor)))
            firstTitle = r;
        // The position title counts only in or below the first row with one of the other titles.
        // With "Tür" in row 4 and "Pos." in row 5 the result is 5; without any position title it
        // would be 4.
        if ((has(pos) || has(" POSIT")) && firstTitle > 0) {
            title = r;
            continue;
        }
        // The row just below the position title may be a further title line; it is taken if it
        // holds both SLA and ZYA. The search ends here in either case.
        if (title > 0 && title == r - 1) {
            if (has(sla) && has(zya))
                title = r;
            break;
        }
    }
    return title > 0 ? title : firstTitle;
}

int TPlanSheet::FindGroupKeyTitleColumn() const
{
    const std::string gs = upper(PlanTranslate("Gruppenschlüssel"));
    int lastCol = Grid.colCount() - 1;
    int lastRow = Grid.rowCount() - 1;
    // With a detected matrix the group-key titles are looked for only left of it and above its
    // first row, which keeps the information columns' data out of the joined text.
    if (MatrixRect.Left > 0) {
        lastCol = MatrixRect.Left - 1;
        lastRow = MatrixRect.Top - 1;
    }
    int result = -1;
    int fallback = -1;
    for (int c = Grid.fixedCols(); c <= lastCol; ++c) {
        std::string text = " ";
        for (int r = Grid.fixedRows(); r <= lastRow; ++r)
            text += CellTextOnOneLine(Grid.cell(c, r)) + " ";
        eraseChars(text, "-.");
        auto has = [&](std::string_view word) { return !word.empty() && text.find(word) != std::string::npos; };
        // The spelling of these words matters, so they have to be tested before the text is
        // upper-cased below.
        if (fallback < 0 && (has("Färbungen") || has("Verwender")))
            fallback = c;
        if (has("Nummerierung\vübergeordneter Schlüssel >"))
            return c;
        if (has(" Abw Lieferadresse: ") && has(" A1 "))
            return c;
        text = upper(text);
        if (has(gs))
            return c;
        // A weaker sign that does not end the search: a later column with the group-key title
        // still wins, and of several such columns the last is kept. The fallback is used only if
        // there is none.
        if ((has(" ANZ ") || has("ANZAHL")) && (has(upper("SCHLÜSSEL")) || has("BEZEICHNUNG")))
            result = c;
    }
    return result > 0 ? result : fallback;
}

int TPlanSheet::LocateColumnInTitleRow(int variable, int titleRow, const std::string& keywords)
{
    // A column given by the user needs no title and is not entered in AutoTitles. It may come out
    // as colCount(), one past the last column, where the cells read as empty.
    if (const int col = manual().DataColumnOf(kDefKindColumn, variable); col > 0)
        return std::min(col, Grid.colCount());
    const std::vector<std::string> alts = alternatives(manual().TitleTextOf(kDefKindColumn, variable), keywords);
    if (alts.empty())
        return -1;
    // The title row itself goes first, then the row above it, since a heading may take two lines
    // and FindTitleRow can return the lower one. A title row of -1 ends the loop at once.
    for (int row = titleRow; row >= titleRow - 1; --row) {
        if (row < Grid.fixedRows())
            break;
        for (int c = Grid.fixedCols(); c < Grid.colCount(); ++c) {
            const std::string key = titleKey(Grid.cell(c, row));
            if (std::find(alts.begin(), alts.end(), key) != alts.end()) {
                AutoTitles.AddAutoTitle(kDefKindColumn, c, row);
                return c;
            }
        }
    }
    return -1;
}

int TPlanSheet::LocateRowInTitleColumn(int variable, int titleCol, const std::string& keywords)
{
    // Tested before titleCol, so a row given by the user counts even when no title column was
    // found.
    if (const int row = manual().DataRowOf(kDefKindGroupRow, variable); row > 0)
        return std::min(row, Grid.rowCount());
    if (titleCol <= 0)
        return -1;
    const std::vector<std::string> alts = alternatives(manual().TitleTextOf(kDefKindGroupRow, variable), keywords);
    if (alts.empty())
        return -1;
    // Goes from the title column to the left, each column from top to bottom, so the match nearest
    // the group keys wins.
    for (int c = std::min(titleCol, lastCol()); c >= Grid.fixedCols(); --c)
        for (int r = Grid.fixedRows(); r < Grid.rowCount(); ++r) {
            const std::string key = titleKey(Grid.cell(c, r));
            if (std::find(alts.begin(), alts.end(), key) != alts.end()) {
                AutoTitles.AddAutoTitle(kDefKindGroupRow, c, r);
                return r;
            }
        }
    return -1;
}

// True if every filled cell holds a positive number, with or without an "A" in front, and at least
// one has the "A". "A1", "2" and an empty cell pass; "1" and "2" alone, "A" without a number or
// "A0" do not.
bool TPlanSheet::IsNumberingRow(int firstCol, int lastCol, int row) const
{
    bool withA = false;
    for (int c = firstCol; c <= lastCol; ++c) {
        std::string_view text = trimBlanks(std::string_view(Grid.cell(c, row)));
        if (text.empty())
            continue;
        if (text.front() == 'A') {
            text.remove_prefix(1);
            withA = true;
        }
        long long n = 0;
        if (!parseWholeNumber(text, n) || n <= 0)
            return false;
    }
    return withA;
}

bool TPlanSheet::AnalyseSheet()
{
    TIndiDefList& defs = manual();
    // A definition file may come from another sheet or from anywhere: its cells are taken no further than just past
    // this sheet's edge, where they still find nothing, so no search runs and no sum grows beyond the sheet.
    const auto toRow = [this](int row) { return std::min(row, Grid.rowCount()); };
    const auto toCol = [this](int col) { return std::min(col, Grid.colCount()); };
    int titleRow = toRow(defs.LastTitleRowOfDefs());
    if (titleRow <= 0)
        titleRow = FindTitleRow();
    int gsTitleCol = toCol(defs.LastGroupTitleColOfDefs());
    if (gsTitleCol <= 0)
        gsTitleCol = FindGroupKeyTitleColumn();
    FirstDataRow = toRow(defs.FirstDataRowOfDefs());
    // Without a definition the data begin right below the title row, so title row 5 gives data row
    // 6. The first group-key column follows its title column in the same way.
    if (FirstDataRow <= 0)
        FirstDataRow = titleRow > 0 ? toRow(titleRow + 1) : -1;
    FirstGsCol = toCol(defs.FirstGroupDataColOfDefs());
    if (FirstGsCol <= 0)
        FirstGsCol = gsTitleCol > 0 ? toCol(gsTitleCol + 1) : -1;
    Recognised = titleRow > 0 || FirstDataRow > 0;
    if (!Recognised)
        return false;

    auto& col = Terms.ColIndex;
    for (const TColumnText& t : kColumnTexts)
        col[static_cast<std::size_t>(t.variable)] =
            LocateColumnInTitleRow(t.variable, titleRow, LockingPlanText(t.text));
    // Runs before the single-key column is filled in below, so only a single-key column really
    // found can stand in for the closing column, not one derived from the cylinder or door column.
    if (col[pcClosing] <= 0)
        col[pcClosing] = col[pcSingleKey];
    if (col[pcRoom] <= 0)
        col[pcRoom] = col[pcDoor];
    // A count of keys needs a column that names the key, so the closing, cylinder or door column
    // takes its place, in this order. Two terms can then share one column, and CellHint lists
    // both.
    if (col[pcKeyCount] > 0 && col[pcSingleKey] <= 0) {
        if (col[pcClosing] > 0)
            col[pcSingleKey] = col[pcClosing];
        else if (col[pcCylinder] > 0)
            col[pcSingleKey] = col[pcCylinder];
        else
            col[pcSingleKey] = col[pcDoor];
    }

    auto& gs = Terms.GsIndex;
    gs.fill(-1);
    gs[pgGroupKey] = LocateRowInTitleColumn(pgGroupKey, gsTitleCol, LockingPlanText(19));
    // Second try with a fixed word, which works without a keyword file too; a title set by the
    // user would take its place here as well.
    if (gs[pgGroupKey] <= 0)
        gs[pgGroupKey] = LocateRowInTitleColumn(pgGroupKey, gsTitleCol, "Färbungen");
    gs[pgKeyType] = LocateRowInTitleColumn(pgKeyType, gsTitleCol, LockingPlanText(20));
    gs[pgKeyCount] = LocateRowInTitleColumn(pgKeyCount, gsTitleCol, LockingPlanText(21));
    gs[pgGroup] = LocateRowInTitleColumn(pgGroup, gsTitleCol, LockingPlanText(22));
    // Rows for key type or key count show that there are group keys, so the group row then names
    // the keys too and both indexes point to the same row.
    if (gs[pgGroupKey] <= 0 && (gs[pgKeyType] > 0 || gs[pgKeyCount] > 0))
        gs[pgGroupKey] = gs[pgGroup];
    // If no group row was found, a numbering right below the group-key row is taken as one: with
    // the keys in row 3 and "A1", "A2" in row 4 the group row becomes 4.
    if (gs[pgGroupKey] > 0 && gs[pgGroup] <= 0 && IsNumberingRow(FirstGsCol, lastCol(), gs[pgGroupKey] + 1))
        gs[pgGroup] = gs[pgGroupKey] + 1;
    // The numbering may already begin in the title column. If that is column 6 and holds "A1" in
    // the group row, FirstGsCol goes from 7 back to 6, or the first group key would be lost.
    if (gs[pgGroup] > 0 && FirstGsCol > 0 &&
        trimBlanks(std::string_view(Grid.cell(FirstGsCol - 1, gs[pgGroup]))) == "A1")
        --FirstGsCol;
    return true;
}

void TPlanSheet::AnalyseLoadedSheet()
{
    ResetDetection();
    BuildMatrixCodes();
    const bool ok = AnalyseSheet();
    if (ok && FirstDataRow > 0) {
        // Cuts the grid off after the last row that has text outside the position column, since a
        // running number alone does not make a data row. With data in row 20 and bare numbers down
        // to row 50 the last row becomes 20.
        for (int r = lastRow(); r > FirstDataRow; --r) {
            bool filled = false;
            for (int c = 1; c < Grid.colCount() && !filled; ++c)
                filled = c != Terms.ColIndex[pcPosition] && !trimBlanks(std::string_view(Grid.cell(c, r))).empty();
            if (filled) {
                Grid.setRowCount(r + 1);
                break;
            }
        }
    }
    // From here on MatrixRect is no longer the detected block but the whole area from the first
    // group-key column and the first data row to the edges. It comes after the cutting, so that
    // lastRow() is the new last row.
    if (FirstGsCol > 0 && FirstDataRow > 0)
        MatrixRect = {FirstGsCol, FirstDataRow, lastCol(), lastRow()};
}

TPlanCellRole TPlanSheet::CellRole(int col, int row) const
{
    TPlanCellRole role = TPlanCellRole::None;
    if (AutoTitles.KindAt(col, row) != 0)
        role = TPlanCellRole::AutoTitle;
    // Terms that were not located hold -1 and match no cell of the grid. A column counts only from
    // the first data row down, so its title cell keeps the role AutoTitle.
    const bool dataCol = FirstDataRow > 0 && row >= FirstDataRow &&
                         std::find(Terms.ColIndex.begin(), Terms.ColIndex.end(), col) != Terms.ColIndex.end();
    const bool dataRow = FirstGsCol > 0 && col >= FirstGsCol &&
                         std::find(Terms.GsIndex.begin(), Terms.GsIndex.end(), row) != Terms.GsIndex.end();
    if (dataCol || dataRow)
        role = TPlanCellRole::Data;
    if (MatrixRect.Left > 0 && col >= MatrixRect.Left && col <= MatrixRect.Right && row >= MatrixRect.Top &&
        row <= MatrixRect.Bottom)
        role = TPlanCellRole::Matrix;
    switch (manual().KindAt(col, row)) {
    case kDefKindColumn:
        role = TPlanCellRole::ManualColumn;
        break;
    case kDefKindGroupRow:
        role = TPlanCellRole::ManualGroup;
        break;
    default:
        break;
    }
    return role;
}

std::string TPlanSheet::CellHint(int col, int row) const
{
    std::string hint = manual().HintAt(col, row);
    // There is no break after a match because several terms may share a column through the
    // fallbacks in AnalyseSheet; each adds its own line.
    if (FirstDataRow > 0 && row >= FirstDataRow)
        for (int i = 0; i < kPlanColumnCount; ++i)
            if (Terms.ColIndex[static_cast<std::size_t>(i)] == col && col > 0)
                hint += "= " + Terms.ColTerm[static_cast<std::size_t>(i)] + "\n";
    if (FirstGsCol > 0 && col >= FirstGsCol)
        for (int i = 0; i < kPlanGroupRowCount; ++i)
            if (Terms.GsIndex[static_cast<std::size_t>(i)] == row && row > 0)
                hint += "= " + Terms.GsTerm[static_cast<std::size_t>(i)] + "\n";
    if (MatrixRect.Left > 0 && col >= MatrixRect.Left && col <= MatrixRect.Right && row >= MatrixRect.Top &&
        row <= MatrixRect.Bottom)
        hint += "= Matrix\n";
    // Each part ends with a line break, so the last one is taken off for the hint window.
    if (!hint.empty() && hint.back() == '\n')
        hint.pop_back();
    return hint;
}
