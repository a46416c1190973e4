/*
 * Routes the store's messages and waits through one global pointer that starts at the console
 * object; an installed implementation is only borrowed, so it must outlive its use.
 */
#include "store/StoreUi.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

TConsoleStoreUi g_consoleUi;
IStoreUi* g_ui = &g_consoleUi;

} // namespace

void TConsoleStoreUi::showPlainMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TConsoleStoreUi::showErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TConsoleStoreUi::waitMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

IStoreUi& storeUi() { return *g_ui; }

void setStoreUi(IStoreUi* ui) { g_ui = ui ? ui : &g_consoleUi; }
