#pragma once
// The window "Dokument speichern?" shown after a document was produced: keep the document (file it into the
// documents folder), rename it, copy it elsewhere, open it or its folder again, or delete it. The steps themselves
// are output/AfterPDFUnit; this is their window.
#include "output/AfterPDFUnit.h"
#include "shell/ui/ContentFrameUnit.h"

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TPrintOrder;

class TAfterPDFFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit TAfterPDFFrame(QWidget* owner);
    ~TAfterPDFFrame() override;

    // Shows the window for the order's ResultFile on the owner form and runs it modally; the window's result (1
    // kept, 11 deleted or closed), 0 when nothing was shown (no order, no file, or a file that is gone: then
    // ResultFile is emptied).
    int Execute(QWidget* ownerForm, TPrintOrder*& order);
    // Fills the controls for the order: a temporary document hides the name panel and offers "Speichern unter ...",
    // a list printed to a temporary file offers no keep button.
    void Setup(TPrintOrder*& order);

    void KeepBtnClick();
    void RenameBtnClick();
    void RenameCancelBtnClick();
    void OpenFolderBtnClick();
    void OpenFileBtnClick();
    void CopyToBtnClick();
    void DeleteBtnClick();

    bool renaming() const;

    QFrame* TopPanel = nullptr;
    QLabel* TopText = nullptr;
    QFrame* NamePanel = nullptr;
    QLineEdit* FnEd = nullptr;
    QPushButton* RenameBtn = nullptr;
    QPushButton* RenameCancelBtn = nullptr;
    QPushButton* OpenFolderBtn = nullptr;
    QLineEdit* FolderEd = nullptr;
    QFrame* ActionPanel = nullptr;
    QPushButton* OpenFileBtn = nullptr;
    QPushButton* CopyToBtn = nullptr;
    QPushButton* KeepBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    TPrintOrder* order() const { return m_orderVar ? *m_orderVar : nullptr; }
    void applyLanguage();
    void closeWith(int result);
    // Files the document as Keep does, the window disabled meanwhile.
    TKeepResult keep();
    void layoutPanels();

    TPrintOrder** m_orderVar = nullptr;
};

// The German texts of the window, translated.
std::string AfterPdfText(int n);

// Installs the window as the output road's after-PDF window (RunAfterPdfWindow), on the main content form.
void installAfterPdfWindow();
