#pragma once
// What the helper programs share on their side (foundation/HelperProcess.h runs them): the address-space limit the
// program sets refuses memory, and the first refusal, wherever it is met, ends the helper with kHelperOutOfMemory,
// so that the program tells a file too large for the limit from a crash. This file's source also stands in for
// malloc, calloc and realloc: the libraries the helpers run are C and go on with a refused allocation until they
// crash.
#include <cstddef>
#include <string>

[[noreturn]] void helperOutOfMemory();
// The new handler and the terminate handler: a std::bad_alloc that ends the helper, also through a library built
// without exceptions, is the same refusal.
void installHelperHandlers();
// All of standard input; false on a read error.
bool readAllInput(std::string& bytes);
// The bytes to standard output whole; false when it is closed.
bool writeAllOutput(const char* data, std::size_t size);
