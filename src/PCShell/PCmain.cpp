#include "PCShell/PCmain.h"

int PC_WinMain(int, char**) {
    return 0;
}
