// The game program.
#include "PCShell/PCmain.h"

int main(int argc, char** argv) {
    return PC_WinMain(argc, argv);
}
