#include "startup.hpp"

int main(int argc, char** argv) {
    tarvik::desktop::run(argc, argv);
}
