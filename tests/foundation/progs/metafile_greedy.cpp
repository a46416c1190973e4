// Stands in for a metafile converter that a crafted file makes take memory without end: it reserves 4 GB in
// blocks (untouched, so that nothing is used when no limit stops it) and then answers as a good converter would.
#include <cstdio>
#include <new>
#include <vector>

int main()
{
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(new char[64 << 20]);
    std::fputs("100 50\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\"/>", stdout);
    return 0;
}
