#include "app/program.h"

int main(int argc, char** argv) {
    return zel::runProgram(argc, argv);
}
