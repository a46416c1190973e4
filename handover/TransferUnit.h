#pragma once
// Transfer orders, their execution and the done-transfer lists: the handover's engine.
#include "shell/DoneTransfers.h"
#include "handover/HandoverSession.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "store/TypesUnit.h"
