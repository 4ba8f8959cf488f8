#include <cstdio>

int main() {
    std::fprintf(stderr, "korvath: not built yet\n");
    return 2;
}
