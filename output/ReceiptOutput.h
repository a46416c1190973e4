#pragma once
// The receipt of one holding as a print order: what the order is about (key, holder, handover values, document kind)
// and the output routine every receipt order runs after the print dialog. The dialog around it is
// output/ui/PrintSelectEinzelquittungUnit.
#include "foundation/ErrorUnit.h"

#include <string>

class TOwnerInfo;
class TPrintOrder;

// The which-records option of a receipt.
constexpr int kReceiptWhatIndex = 20;

// Carrier of the receipt's output routine; one instance for the run, the OnOutput of every receipt order.
class TPrintWhat_forEinzelquittung
{
public:
    static TPrintWhat_forEinzelquittung& Instance();
    // Only for option 20: the wait panel "Ausdruck läuft ...", the default document name, the template run, then
    // signing or opening. Ok when made; Error for a failed run or another option; Error2 without order ("Err #57").
    Status Output(TPrintOrder*& order);
};

// Fills the receipt order of a holding: record kind of the key, the document kind (the holding's transfer kind,
// else the action leading to its holder), the sampler (key, handover values and the records the holding names) and
// the receipt output routine.
void FillReceiptOrder(TPrintOrder& order, const TOwnerInfo& holding);

// True, with the file, when the resolved template is a Word file that does not exist (resolution code 7).
bool MissingWordTemplate(const TPrintOrder& order, std::string& fileName);
// The error box "Druckvorlage nicht gefunden:", a line break and the file name.
void ShowMissingTemplate(const std::string& fileName);
// The translated texts of the receipt unit: 10 "Schlüsselquittung", 15 "Quittung zur Ausgabe an", 16 "Quittung zur
// Rücknahme von", 17 "Quittung zum Verlust von".
std::string ReceiptText(int n);
