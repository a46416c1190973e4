#pragma once
// The maintenance tools' access to the handover engine, the demo record makers and the pages' record lists
// (IBulkToolServices, shell/BulkToolServices.h), so that admin/ includes no other feature folder; app/ installs it.
class IBulkToolServices;
IBulkToolServices& bulkToolServices();
