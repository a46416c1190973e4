#pragma once
// The unattended import: the "autoImport" switch names a mapping profile whose table is imported after the login
// without anybody at the keyboard. Only the import pass runs, quiet: no box is shown, the outcome is one line in the
// success or error log.
#include <string>
#include <vector>

// What the unattended import uses of the table-import form (import/ui implements it over the window).
class IAutoImportForm
{
public:
    virtual ~IAutoImportForm() = default;
    // Loads the field catalogue and sets the form up; false when the catalogue cannot be loaded or holds no field.
    virtual bool prepare(bool quiet) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Applies the profile and loads its table without asking; false when the profile or its table could not be
    // read (quiet: the form logged "File could not be loaded:" with the file's name), and unreadFile then names the
    // file that could not be read: the profile or its table.
    virtual bool loadProfile(const std::string& profileFile, bool quiet, std::string& unreadFile) = 0;
    // The kind the loaded profile imports, and whether it removes unlisted persons.
    virtual int profileKind() const = 0;
    virtual bool removesUnlistedPersons() const = 0;
    virtual bool runImportPass(bool quiet) = 0;
    // The failing rows of the last pass, as their boxes read (TImportModel::passFailures).
    virtual std::vector<std::string> passFailures() const = 0;
    // Frees the data grid and empties the file-name field.
    virtual void clearData() = 0;
};

// The profile name made absolute against the "ImportPath" setting (the current folder when that is empty).
std::string AutoImportProfilePath(const std::string& profileName);

// Why the logged-in user may not import rows of the kind unattended (the right of the kind's menu entry; persons
// removed as unlisted need the persons right), empty when allowed. No box is shown.
std::string AutoImportRightRefusal(int kind, bool removesUnlistedPersons);

// True when the import pass succeeded. Writes "Login missing" (nobody logged in), "Import failed" (with the reason and
// the resolved profile) or "Import successful" to the logs; with quiet every box the run would show goes to the error
// log. A failure is also said on standard error: its reason (the field catalogue, the login, the profile or its table
// not found or not readable, the right), what made the pass fail one line each, and last where the error log is, or
// that none is set.
bool AutoImport(IAutoImportForm& form, const std::string& profileFile, bool quiet);
