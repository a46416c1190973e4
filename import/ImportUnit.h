#pragma once
// The table import without its window: the loaded table as cells (row 0 the mapping headings, the file from row 1
// on), the column mapping, the kind and the choices of the form, ".ipo" profiles, and the state of the buttons.
// The window only shows and edits this model; the passes (ImportPass.h) run over it.
#include "tables/GridCells.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TField;
class TFields;

// A profile's id of the repeat marker; 0 stands for "(ignorieren)".
constexpr std::int32_t kRepeatMarkerId = 2147483647;
// The mark a pass leaves in the object of a data cell it processed.
constexpr TGridObject kProcessedMark = 1;

// One entry of the stock list or the mapping: a catalogue field, "(ignorieren)" or the repeat marker.
struct TImportMapEntry {
    enum class Type { Field, Ignore, Repeat };
    Type type = Type::Ignore;
    const TField* field = nullptr;
    std::string caption;
    std::int32_t id() const;
};

// The "Optionen" menu.
struct TImportOptions {
    bool createKeys = true;
    bool createPersons = true;
    bool createDoors = true;
    bool createCylinders = true;
    bool createBuildings = true;
    bool createKeySystems = false;
    bool removeUnlistedPersons = false;
    bool fictitiousDate = false;
    bool overwriteDoors = false;
};

// A choice of a drop-down list: caption and value.
struct TImportChoice {
    std::string caption;
    std::int32_t value = 0;
};

// Where the model asks the user or reads files; tests script it.
struct TImportSeams {
    // Yes/No and Yes/Cancel questions answer through the dialog host by default.
    std::function<void(int percent)> progress;
    // Lets pending events through while a pass runs (every fourth row).
    std::function<void()> pump;
    // Brings a grid row into view: the first data row when a pass starts and ends, every fourth row on the way.
    std::function<void(int row)> scrollToRow;
    // True once a pass holds the database and works through the rows, false when it has let go: the window shows
    // its wait panel meanwhile.
    std::function<void(bool running)> passRunning;
    // Refreshes the program's views after an import pass.
    std::function<void()> refreshViews;
};

class TImportModel
{
public:
    explicit TImportModel(const TFields& catalogue);

    const TFields& catalogue() const { return *m_catalogue; }

    // ---- set-up (PrepareImportForm without its widgets) ----
    // Fills the locking-system, building, kind and date-format choices; keeps the selections where they still exist.
    void prepare();
    // The kinds offered, in order, with their captions; value 0 is "Bitte wählen".
    static std::vector<TImportChoice> kindChoices();
    // Kinds 65 offers these record kinds.
    static std::vector<TImportChoice> recordKindChoices();

    // ---- kind and mapping ----
    // TableContentComboSelect: clears the mapping and fills the stock for the kind.
    void selectKind(int kind);
    int kind() const { return m_kind; }
    // Appends entries for a ";"-separated id list.
    void setMappingFromIdList(std::string_view ids);
    // The mapping ids as a profile writes them ("147;0;151;").
    std::string mappingIdList() const;
    void addEntry(int stockIndex);
    void deleteEntry(int mappingIndex);
    // Moves the entry one place up (delta -1) or down (+1); answers its new index.
    int moveEntry(int mappingIndex, int delta);
    const std::vector<TImportMapEntry>& stock() const { return m_stock; }
    const std::vector<TImportMapEntry>& mapping() const { return m_mapping; }
    void clearMapping();
    // Rewrites grid row 0 from the mapping: " " + caption and the field as the cell's object.
    void showColumnHeadings();
    // The mapping entry that heads a grid column (the repeat group repeating), null for none.
    const TImportMapEntry* entryOfColumn(int col) const;

    // ---- the table ----
    TGridCells& grid() { return m_grid; }
    const TGridCells& grid() const { return m_grid; }
    // Reads a spreadsheet or CSV file into the grid from row 1 on. A file that cannot be read shows core text 91
    // with the name (or logs when quiet) and keeps the table loaded before; a copy into the grid that fails leaves
    // no table.
    bool loadTable(const std::string& fileName, bool quiet);
    bool tableLoaded() const { return !m_fileName.empty(); }
    const std::string& fileName() const { return m_fileName; }
    void clearTable();
    // The first file line holds headings: the grid has two fixed rows.
    void setHeadlines(bool on);
    bool headlines() const { return m_headlines; }
    // The first grid row a pass imports.
    int firstDataRow() const { return m_headlines ? 2 : 1; }
    void clearMarks();

    // ---- profiles ----
    // LoadImportProfile. Only ".ipo" files; asks before loading the data file unless loadDataWithoutAsking.
    bool loadProfile(const std::string& fileName, bool loadDataWithoutAsking, bool quiet);
    // The file the last loadProfile or loadTable could not read (the profile or its table); empty after a success.
    const std::string& unreadFile() const { return m_unreadFile; }
    // The lines of a profile for the current state, CR LF ended, with a byte order mark when the data file name is
    // not ASCII.
    std::string profileText() const;
    // SaveProfile1Click after the dialog: text 24 without kind or mapping, core text 134 when it cannot be written.
    bool saveProfile(const std::string& fileName);
    const std::string& profileName() const { return m_profileName; }

    // ---- choices ----
    std::vector<TImportChoice> keySystems; // entry 0 "laut Tabelle"
    std::vector<TImportChoice> buildings;  // entry 0 "laut Tabelle"
    std::vector<std::string> dateFormats;
    std::int32_t keySystem = 0; // 0 "laut Tabelle"
    std::int32_t building = 0;
    std::string dateFormat; // the chosen sample, empty for none
    int recordKind = 0;     // kind 65: the kind whose records are renamed; 0 none
    TImportOptions options;
    // Selects the sample of the same order as the text (its first letter D, M or Y), whatever its separator.
    bool selectDateFormat(std::string_view sample);
    // Refills the buildings (KeysystemComboChange).
    void fillBuildings();

    // ---- buttons ----
    bool checkEnabled() const;
    bool importEnabled() const { return m_importEnabled; }
    // A successful check pass enables the import until something changes.
    void setImportEnabled(bool on) { m_importEnabled = on; }
    // Any change of the mapping, kind, table or choices disables the import.
    void changed() { m_importEnabled = false; }

    TImportSeams seams;
    // The failing rows of the last pass, as their boxes read, and the count of rows without a date when it failed the
    // pass; a pass refused as a whole (locks, rights, mapping) leaves it empty.
    std::vector<std::string> passFailures;

private:
    const TFields* m_catalogue;
    TGridCells m_grid{1, 2, 0, 2};
    std::vector<TImportMapEntry> m_stock;
    std::vector<TImportMapEntry> m_mapping;
    int m_kind = 0;
    bool m_headlines = true;
    std::string m_fileName;
    std::string m_profileName;
    std::string m_unreadFile;
    bool m_importEnabled = false;
};

// The entry for a profile id: the repeat marker, a known field, or "(ignorieren)".
TImportMapEntry importMapEntryOfId(const TFields& catalogue, std::string_view id);
