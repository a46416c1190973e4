// Stands in for a metafile converter that a crafted file makes take memory without end: it reserves 4 GB in
// blocks (untouched, so that nothing is used when no limit stops it) and then answers as a good converter would.
// Memory refused ends it the way the real helper ends then.
#include "foundation/MetafileConverter.h"

#include <cstdio>
#include <new>
#include <unistd.h>
#include <vector>

int main()
{
    std::set_new_handler([] { ::_exit(kMetafileHelperOutOfMemory); });
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(new char[64 << 20]);
    std::fputs("100 50 1 1\n\xFF\xFF\xFF\xFF", stdout);
    return 0;
}
