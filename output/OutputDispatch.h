#pragma once
// From a filled print order to the finished file: the PDF maker with its status codes, the template runs and the
// order's default document name, and what follows the file: signing or opening it, and the after-PDF window.
#include "foundation/ErrorUnit.h"
#include "foundation/WaitPanelUnit.h"

#include <optional>
#include <string>

class TPrintOrder;

// While it lives, writing a long list's rows for the order's document moves the bar of the output's panel over its
// first tenth; MakePdf's conversion by the own engine then moves it on from where the rows left it, so that it never
// falls back (nothing without the panel, or for the converter, which reports no progress).
class TListWritingProgress
{
public:
    explicit TListWritingProgress(const TPrintOrder* order);

private:
    std::optional<TLentProgress> m_lent;
};

// The PDF of an HTML text into the order's ResultFile (a temporary .pdf, deleted at program end, when it has
// none): 23 for an empty text (no file), 12 without order, 9 when written. The own engine unless the order asks
// for the converter (OwnEngine false) and one is configured; a configured converter that fails gives 65, never a
// run of the other road. The text is taken over (a long list's HTML need not stay beside its layout).
void MakePdf(TStatusResult& status, std::string html, TPrintOrder* order);

// The order's Word or HTML template; true when the file was made.
bool RunTemplate(TPrintOrder* order);
// The HTML template expanded with the order's sampler and made a PDF. Technical faults appear in the plain message
// box ("Err #36", "Err #37", "Err #38a", "Err #38b"), a missing template in an error box. DocumentTime is set on
// the first success.
bool RunHtmlTemplate(TPrintOrder* order);

// A Word template filled for the order's sampler, saved as .docx for OutputKind 2, else as PDF through
// LibreOffice (language text 208 when it is not installed).
bool RunWordTemplate(TPrintOrder* order);

// Right after the output: a PDF (OutputKind 3, not a preview) with SignPad set goes to the signing program when one
// is installed (ResultState 4, the set named after the transfer kind in English, "Issuance" for an issue); else
// ResultFile is opened with its desktop program (ResultState 3, 2 for Word output, which is never signed). Nothing
// without an order or a ResultFile.
void AfterOutputActions(TPrintOrder* order);

// What was produced, shown to the user: an export's file selected in the file manager (ResultState 1); otherwise,
// unless it is a preview, the after-PDF window on ResultFile (installed by the widget layer, else nothing).
void ShowAfterPdf(TPrintOrder* order);

// "yyyy-mm-dd", the holder's name (blanks as "_"), locking system and key, the marking and the action word, joined
// by blanks and made a valid file name; the date alone for a nil order.
std::string DefaultDocumentName(const TPrintOrder* order);
