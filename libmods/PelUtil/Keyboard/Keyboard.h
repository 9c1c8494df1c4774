// Waiting for a key between pages of output.
#pragma once

class Keyboard {
  public:
    static Keyboard* getInstance();

    // Prompts and reads one character; EOF when standard input is closed.
    virtual int getch() const = 0;
    virtual ~Keyboard() {}
};

class LinuxKeyboard : public Keyboard {
  public:
    int getch() const override;
};
