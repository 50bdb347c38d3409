// Program entry of the Linux build.
#include <cstdio>

int main()
{
    std::printf("Halvaron: the game is not playable yet.\n");
    return 0;
}
