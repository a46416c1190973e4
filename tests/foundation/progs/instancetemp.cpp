// Makes this process's instance temporary folder, prints "ready" and the folder, and keeps it until a line arrives
// on stdin; then ends normally (the folder is released) unless killed first.
#include "foundation/InstanceTemp.h"

#include <iostream>
#include <string>

int main()
{
    const std::string folder = getInstanceTempFolder(true);
    if (folder.empty()) {
        std::cout << "failed" << std::endl;
        return 1;
    }
    std::cout << "ready " << folder << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
