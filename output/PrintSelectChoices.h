#pragma once
// What the print/export dialog decides, apart from its widgets: the which-records options, the field lines, the
// output kind and signing boxes, how they are written into the print order, the checks before the dialog may close
// with OK, and how the chosen template is resolved. The dialog (output/ui/PrintSelectUnit) mirrors its controls
// into a TPrintSelectChoices and lets it act on the order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TPrintOrder;
struct TTemplateSolutionRec;
class TTableCols;

// Tag flag of a which-records option that shows the field list when chosen.
constexpr int kWhatShowsFields = 1024;

// Language text shown when Word output is chosen with a template that is no Word template.
constexpr int kNoWordTemplateText = 282;

// One which-records option (a radio button of the dialog).
struct TWhatChoice {
    std::string caption;
    int number = 0; // 0..255
    bool enabled = true;
    bool showsFields = false;
    bool checked = false;

    int tag() const { return number + (showsFields ? kWhatShowsFields : 0); }
};

// The export save dialog: the chosen file, empty when cancelled.
using TExportFileChooser = std::function<std::string(const std::string& proposedName)>;

class TPrintSelectChoices
{
public:
    std::vector<TWhatChoice> What;
    // The columns given to the dialog (not owned); FieldListSet once columns were given, FieldChecked one entry per
    // column line.
    TTableCols* Columns = nullptr;
    bool FieldListSet = false;
    std::vector<bool> FieldChecked;
    bool ExcelChecked = false;
    bool WordChecked = false;
    bool PdfChecked = true;
    bool SignPadChecked = true;
    bool SignAutostartChecked = true;
    bool LandscapeChecked = false;

    // The start state of the signature-pad box: only with the caller's flag and unless the "SigPad" setting is "0".
    static bool InitialSignPad(bool signPadFlag);
    // The number of the first checked option; 0 when none is.
    int ChosenWhatIndex() const;
    // Whether choosing the option shows the field list.
    static bool ShowsFields(int tag) { return (tag & kWhatShowsFields) != 0; }

    // Writes every choice into the order: option, landscape, output kind (3, then 1 for the spreadsheet, then 2 for
    // Word), signing only for PDF, and the hidden flags of the columns.
    void ReadChoices(TPrintOrder& order) const;

    // The window frame's close query: reads the choices always; for OK (1) and Yes (6) takes the standard Word file
    // for Word output with the standard template, refuses Word output with any other template that is not a Word
    // one (language text 282) and asks for the spreadsheet file. True: may close.
    bool CloseQuery(TPrintOrder* order, int modalResult, const TExportFileChooser& chooseExportFile) const;
};

// The shipped Word file that stands for the standard template of the solution's kinds where Word can fill it; empty
// for a template of one's own, one that is a Word template already, or without such a file.
std::string StandardWordTemplateOf(const TTemplateSolutionRec& solution);
// Takes that file as the solution's Word template; false without one.
bool UseStandardWordTemplate(TTemplateSolutionRec& solution);

// Resolves the template record (0: the standard template of the order's kinds) into the order's Template. The slow
// steps (the Word test when a Word template needs it, loading the external converter when one is configured and an
// HTML template was chosen) run after beforeSlowStep, so that the dialog can disable itself first; it is called at
// most once.
void ResolveOrderTemplate(TPrintOrder& order, std::int32_t templateId, const std::function<void()>& beforeSlowStep);
