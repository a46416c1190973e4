#pragma once
// The done-list entry of an executed transfer order: the list itself lives in shell/ (the receipts read it), the
// order is the handover engine's.
class TDoneTransfer;
class TDoneTransfersList;
class TTransferOrder;

// The entry of an executed order; null (nothing added) when the order left no holding and names no ended one.
TDoneTransfer* AddFromOrder(TDoneTransfersList& list, const TTransferOrder& order);
