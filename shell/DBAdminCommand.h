#pragma once
// The main window's hidden entry "Datenbank-Editor ..." (DBAdmin1): the field operations over all records of a
// kind, a window of admin/ that app/ installs as IDBAdminForm.

class IDBAdminForm
{
public:
    virtual ~IDBAdminForm() = default;
    virtual void ShowDBAdminForm() = 0;
};

// The entry's command: login and saved work, no active input, the database reloaded and right 3; then the window
// (or the not-available notice).
void DBAdmin1Command();
