/*
 * Changes one field across the records of a kind in a single bulk run. RunFieldOperation first
 * brings the typed codes into shape, then tests them with IsEditableFieldCode and asks for the
 * rights, which are stricter for the codes IsProtectedFieldCode knows. Only when these checks pass
 * does RunBulkChange start, and its callback then tests the condition and writes record by record.
 */
#include "admin/FieldOperations.h"

#include "admin/BulkChange.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <array>

namespace
{

bool isCodeChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string cut(const std::string& code)
{
    return code.size() > kMaxFieldCodeLength ? code.substr(0, kMaxFieldCodeLength) : code;
}

// The right of the records of a kind (the rights editor's areas).
TUserAuthIndex rightOfKind(std::uint8_t kind)
{
    switch (kind) {
    case kKindPerson:
        return UserCanEditPersons;
    case kKindKey:
        return UserCanEditKeys;
    case kKindDoor:
        return UserCanEditDoors;
    case kKindUser:
        return UserCanEditUsers;
    case kKindSettings:
        return UserCanSettings; // as the settings window
    default:
        return UserCanEditSystems;
    }
}

void pleaseEnterAField()
{
    (void)showError("Please enter a field");
}

} // namespace

bool IsEditableFieldCode(const std::string& code)
{
    if (code.empty() || code.size() > kMaxFieldCodeLength)
        return false;
    for (const char c : code)
        if (!isCodeChar(c))
            return false;
    if (code == "i" || code == "c")
        return false;
    // "l12" and "o3" are refused as link lists. A bare "l" or a code such as "l1a" passes, because
    // allDigits is false for an empty or mixed rest.
    if ((code[0] == 'l' || code[0] == 'o') && allDigits(code.substr(1)))
        return false;
    return true;
}

bool IsProtectedFieldCode(const std::string& code)
{
    static const std::array<const char*, 6> kProtected{"rg", "pw", "pw2", "saco", "cnvks", "cnvb"};
    for (const char* protectedCode : kProtected)
        if (code == protectedCode)
            return true;
    return false;
}

bool RunFieldOperation(TFieldOperationRequest request, QWidget* owner)
{
    // The destination is only trimmed, not cut: an overlong one is then refused by
    // IsEditableFieldCode instead of being written under a shortened code.
    request.source = cut(trimmed(request.source));
    request.destination = trimmed(request.destination);
    request.conditionField = cut(trimmed(request.conditionField));
    const TFieldOperation op = request.operation;
    // Assign reads no source and Remove writes no destination, so a code left over in the unused
    // input neither blocks the request nor calls for the users' right.
    const bool needsSource = op != TFieldOperation::Assign;
    const bool needsDestination = op != TFieldOperation::Remove;
    const bool condition = request.ifEquals || request.ifDiffers;
    if ((needsSource && !IsEditableFieldCode(request.source)) ||
        (needsDestination && !IsEditableFieldCode(request.destination)) ||
        (condition && !IsEditableFieldCode(request.conditionField))) {
        pleaseEnterAField();
        return false;
    }
    // The kind's own right; users and the codes of rights, passwords and hidden lists also the users' right.
    const bool protectedCode = (needsSource && IsProtectedFieldCode(request.source)) ||
                               (needsDestination && IsProtectedFieldCode(request.destination));
    if (AnyRightDenied({UserCanEditSystems, rightOfKind(request.kind)}) ||
        ((request.kind == kKindUser || protectedCode) && AnyRightDenied({UserCanEditUsers})))
        return false;
    TBulkChange how;
    how.variant = TBulkVariant::A;
    how.historyBuffer = false;
    how.waitOwner = owner;
    how.activeInputTest = false;
    how.refreshViews = false;
    return RunBulkChange(how, [&request, op](TMiniDB& db, IWaitPanel*) {
        const std::vector<std::int32_t> records = allIdsOf(db, request.kind);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Messages are handled before the first record and then after each 128, so the window
            // keeps reacting during a long run.
            if (i % 128 == 0)
                ProcessMessagesCounted();
            const std::int32_t id = records[i];
            // The two conditions are tested one after the other and both must let the record
            // through. With neither flag set, the condition field is not read.
            if (request.ifEquals && db.getField(id, request.conditionField) != request.conditionValue)
                continue;
            if (request.ifDiffers && db.getField(id, request.conditionField) == request.conditionValue)
                continue;
            std::string value = request.value;
            if (op == TFieldOperation::Copy || op == TFieldOperation::Move)
                value = db.getField(id, request.source);
            if (op != TFieldOperation::Remove)
                db.setField(id, request.destination, value);
            // The source is deleted last, after its value has been read and stored under the
            // destination.
            if (op == TFieldOperation::Move || op == TFieldOperation::Remove)
                db.deleteField(id, request.source);
        }
    });
}
