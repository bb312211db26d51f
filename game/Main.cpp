// The program's entry.
#include <cstdio>

int main()
{
    std::puts("brim: the window and the renderer are not built yet; nothing can be shown.");
    return 0;
}
