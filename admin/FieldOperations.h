#pragma once
// Field operations on every record of one kind, deleted ones included: copy or move one field into another,
// remove a field or assign a value, optionally only where a field equals (or differs from) a value.
#include "foundation/SLUnit.h"

#include <cstdint>
#include <string>

class QWidget;

enum class TFieldOperation { Copy, Move, Remove, Assign };

struct TFieldOperationRequest {
    std::uint8_t kind = 5;
    TFieldOperation operation = TFieldOperation::Move;
    std::string source;
    std::string destination;
    std::string value; // assign
    bool ifEquals = false;
    bool ifDiffers = false;
    std::string conditionField;
    std::string conditionValue;
};

// The longest field code the database reads back.
inline constexpr std::size_t kMaxFieldCodeLength = TQStringList::kMaxNameLength;

// A code the tool may write or read: 1 to kMaxFieldCodeLength ASCII letters, digits and "_", none of the structural
// codes "i", "c", a link list "l<n>" or a link attribute list "o<n>".
bool IsEditableFieldCode(const std::string& code);
// Codes whose change needs the users' right as well: the users' rights, passwords and hidden lists.
bool IsProtectedFieldCode(const std::string& code);

// Checks the request (codes trimmed, source and condition codes cut to the longest code the database reads) and the
// rights of the logged-in user; "Please enter a field" for a missing or unusable code. Then runs it as one bulk change.
// True when it ran (the dialog closes).
bool RunFieldOperation(TFieldOperationRequest request, QWidget* owner = nullptr);
