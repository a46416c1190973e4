// Stands in for a metafile converter that a crafted file crashes: it dies from a segmentation fault.
#include <csignal>

int main()
{
    std::raise(SIGSEGV);
    return 0;
}
