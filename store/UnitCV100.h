#pragma once
// The core model shared by every view: texts and kind words, locking systems and key types, the global database
// object with the unit's start-up, list sorting, record names per kind, and the record lookups.
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/GroupQueries.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/ListSorting.h"
#include "store/PinningTree.h"
#include "store/RecordLookups.h"
#include "store/RecordNames.h"
#include "store/TextHelpers.h"
#include "store/UserVisibility.h"
#include "store/ViewSettings.h"
