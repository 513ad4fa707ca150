#include <string_view>
#include <vector>

#include "program/main_sequence.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return run_door(args);
}
