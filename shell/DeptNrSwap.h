#pragma once
// Swapping the fields "Abt" (department) and "Nr" of every key holder, for data imported with the two columns
// mixed up. Runs under the data store's write protocol; no history line is written.
class TMiniDB;

// True when the fields were swapped; a refused write access or another workstation's record locks show their
// message and change nothing.
[[nodiscard]] bool SwapDeptAndNr(TMiniDB& db);
