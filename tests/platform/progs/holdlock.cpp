// Takes a lock on a file, prints "ready" and keeps it until a line arrives on stdin (or stdin closes).
// Usage: platform_holdlock <path> [shared|exclusive]
#include "platform/FileLock.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    FileLockOptions options;
    if (argc > 2 && std::strcmp(argv[2], "shared") == 0)
        options.kind = LockKind::Shared;
    FileLock lock;
    if (lock.acquire(argv[1], options) != LockOutcome::Acquired) {
        std::cout << "refused" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
