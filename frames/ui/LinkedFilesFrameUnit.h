#pragma once
// The linked-files window: the documents linked to one record as a table (date, description, file name, folder)
// in a window frame over the main window. The user opens a document or its folder, copies an outside document into
// the data folder, or removes a link and optionally deletes the document from the disk. Removing a link and copying
// change the database: both need the edit right of the linked record's page.
#include "shell/ui/ContentFrameUnit.h"

#include <cstdint>
#include <string>

class QAction;
class QMenu;
class TTableGrid;
class TTableRow;

// A content frame that holds one table grid filling it.
class TGridContentFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TGridContentFrame(QWidget* owner, QSize designSize = QSize(668, 415));
    ~TGridContentFrame() override;

    TTableGrid* Grid = nullptr;
};

class TLinkedFilesFrame : public TGridContentFrame
{
    Q_OBJECT
public:
    explicit TLinkedFilesFrame(QWidget* owner);
    ~TLinkedFilesFrame() override;

    // Shows the record's linked files in a modal window frame on the form; with a GUID the first row of that
    // holding is selected.
    void ShowLinkedFiles(QWidget* form, std::int32_t record, const std::string& guid);
    void FillFilesTable();
    // The row index of the holding's first row, -1 when none.
    int SelectRowOfHolding(const std::string& guid);
    TTableRow* SelectedFilesRow() const;
    std::int32_t SelectedReference() const;
    std::int32_t SelectedEntry() const;
    std::int32_t SelectedFile() const;
    std::string SelectedFilePath() const;

    void OpenSelectedFile();
    void GridPopupPopup();
    void OpenFolder1Click();
    void CopyToDatafolder1Click();
    void DeleteEntry1Click();

    std::int32_t RecordId = 0;
    QMenu* GridPopup = nullptr;
    QAction* OpenFolder1 = nullptr;
    QAction* CopyToDatafolder1 = nullptr;
    QAction* DeleteEntry1 = nullptr;

private:
    // The edit right of the page the linked record belongs to; the refusal is shown.
    bool editAllowed() const;
};

// Shows the window for the record and frees it when closed. Nothing without form or record.
void ShowLinkedFilesWindow(QWidget* form, std::int32_t record, const std::string& guid);
