#include "libmods/PelUtil/Keyboard/Keyboard.h"

#include <cstdio>

#include "libmods/PelUtil/StrUtil/XmlEncode.h"

Keyboard* Keyboard::getInstance() {
    static LinuxKeyboard instance;
    return &instance;
}

int LinuxKeyboard::getch() const {
    // The prompt lands inside the XML envelope like any other text, and must
    // be seen before we block when standard output is a pipe.
    std::fputs(xmlEncode("Press Enter to continue\n").c_str(), stdout);
    std::fflush(stdout);
    // One read only: a closed standard input answers EOF at once.
    return std::getchar();
}
