#include <cstdio>

int main() {
    std::fprintf(stderr, "rom_capt: not built yet\n");
    return 2;
}
