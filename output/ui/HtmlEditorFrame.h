#pragma once
// The print-template editor: edits one own template record (kind 69) for the document kind of a print order,
// either as HTML source with placeholders or as a Word file, with page margins; it can preview the template by
// running the print order once in test mode. Opened from the print dialog and the settings' template buttons.
// What the editor decides without widgets is output/HtmlTemplateEdit.h.
#include "output/HtmlTemplateEdit.h"
#include "output/TemplateDefUnit.h"
#include "shell/ui/ContentFrameUnit.h"
#include "shell/ui/WordWrapUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QSyntaxHighlighter;
class TPrintOrder;
class TWindowFrame;

class THtmlEditorFrame : public TContentFrame
{
    Q_OBJECT
public:
    explicit THtmlEditorFrame(QWidget* owner);
    ~THtmlEditorFrame() override;

    // Reads the template record (0: the standard template of the order's kinds) into the controls.
    void LoadTemplate(std::int32_t templateId);
    // The definition as the controls hold it.
    TTemplateDsRec GatherDefinition() const;
    // Stores the definition when it differs from the loaded one (or is new) and makes it the order's template.
    bool SaveDefinition(const TTemplateDsRec& def);
    // The window frame's close query: may ask "Save changes?" and refuses closing for an empty name or bad HTML.
    void CloseQuery(int result, bool& allow);
    // After the window closed: saves when it was closed with OK (or the save question was answered Yes).
    void Closed(int result);

    void WordFileRadioClick();
    void HtmlRadioClick();
    void ViewMarginsBtnClick();
    void LogoBtnClick();
    void HtmlInfoPanelResize();
    void LogoPanelResize();
    void MarginEdChange(QLineEdit* edit);
    void PlaceholdersBtnClick();
    void NewBtnClick();
    void DeleteBtnClick();
    void PreviewBtnClick();
    void SelectWordFileBtnClick();
    void ShowFolderBtnClick();
    void MoveFileBtnClick();
    void SaveDefaultFileAsBtnClick();
    // The labels and buttons of the Word-file panel for the file as entered.
    void ShowWordFileState(const std::string& fileText);
    bool WordMode() const;

    TPrintOrder** OrderVar = nullptr;
    TTemplateDsRec Loaded; // the definition as last loaded or saved

    QLabel* Label1 = nullptr;
    QLineEdit* NameEd = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QRadioButton* WordFileRadio = nullptr;
    QRadioButton* HtmlRadio = nullptr;
    QLabel* SystemLabel = nullptr;
    QPushButton* PlaceholdersBtn = nullptr;
    QPushButton* ViewMarginsBtn = nullptr;
    QPushButton* LogoBtn = nullptr;
    QFrame* MarginsPanel = nullptr;
    QLineEdit* MarginLeftEd = nullptr;
    QLineEdit* MarginRightEd = nullptr;
    QLineEdit* MarginTopEd = nullptr;
    QLineEdit* MarginBottomEd = nullptr;
    QFrame* LogoPanel = nullptr;
    QFrame* HtmlInfoPanel = nullptr;
    QFrame* WordFilePanel = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* FilenameEd = nullptr;
    QPushButton* SelectWordFileBtn = nullptr;
    QPushButton* ShowFolderBtn = nullptr;
    QPushButton* MoveFileBtn = nullptr;
    QPushButton* SaveDefaultFileAsBtn = nullptr;
    QLabel* FileLabel1 = nullptr;
    QLabel* FileLabel2 = nullptr;
    QPlainTextEdit* SynEdit1 = nullptr;
    QSyntaxHighlighter* SynHTMLSyn1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TPrintOrder* order() const { return OrderVar ? *OrderVar : nullptr; }
    void setWordMode(bool word);
    void layoutControls();
    // The width that shows the mode choice and the buttons beside it whole.
    int neededWidth() const;
    void refreshSystemLabel();
    void putStandardHtml();
    std::int64_t editorStamp() const;

    TTemplateDsRec m_def; // the record id and kinds being edited
    TTextArea m_htmlHelp;
    TTextArea m_logoHelp;
    bool m_saveOnClose = false;
};

// Chooses a file starting at the given one; empty when cancelled. The editors share one open dialog (Word files)
// and one save dialog; tests put their own choosers in (nil restores the dialogs).
using TTemplateFileChooser = std::function<std::string(const std::string& startFile)>;
void setTemplateFileChoosers(TTemplateFileChooser open, TTemplateFileChooser save);

// Opens the editor for the template record (0 = none) of the order the variable holds, in a modal window frame of
// the owner form titled "Druckvorlage" (": " and the suffix when given), and loads the template. The caller runs
// the frame's ShowModal and frees the frame; closing with OK saves the template into the database and the order's
// template choice. Nil without owner, variable or order.
TWindowFrame* ShowHtmlEditorFrame(QWidget* ownerForm, std::int32_t templateId, TPrintOrder** orderVar,
                                  const std::string& titleSuffix);
// ShowHtmlEditorFrame, its modal loop and freeing it: the window's result, 0 when nothing was shown.
int RunHtmlEditorFrame(QWidget* ownerForm, std::int32_t templateId, TPrintOrder** orderVar,
                       const std::string& titleSuffix);
