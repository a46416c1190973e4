#pragma once
// The maintenance tools' access to the handover engine, the demo record makers and the pages' record lists
// (IBulkToolServices, shell/BulkToolServices.h), joined here so that admin/ includes no other feature folder.
class IBulkToolServices;
IBulkToolServices& bulkToolServices();
