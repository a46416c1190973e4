#pragma once
// Pieces of a key issued from stock to a person, dated today, through the handover engine.
#include "foundation/DateUnit.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"

#include <cstdint>

namespace handovertest
{

inline bool issuePiecesFromStock(std::int32_t key, std::int32_t person, std::int32_t quantity)
{
    TTransferOrder order;
    order.Kind = tmIssue;
    order.Key = key;
    order.Source = {kEndpointStock, 0};
    order.Dest = {kEndpointPerson, person};
    order.Quantity = quantity;
    order.Sign = SignOfTransferKind(tmIssue);
    order.Date = todayPacked();
    return ExecuteTransferOrder(&order);
}

inline bool issueOnePieceFromStock(std::int32_t key, std::int32_t person)
{
    return issuePiecesFromStock(key, person, 1);
}

} // namespace handovertest
