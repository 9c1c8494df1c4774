#include <gtest/gtest.h>

#include <cstdio>

#include "libmods/PelUtil/Keyboard/Keyboard.h"
#include "tests/unit/json/support.h"

namespace {

TEST(Keyboard, PromptsAndReadsOneCharacterAtATime) {
    jsontest::StdinFrom keys("q\n");
    jsontest::FdCapture out(1);
    int first = Keyboard::getInstance()->getch();
    int second = Keyboard::getInstance()->getch();
    EXPECT_EQ(out.finish(), "Press Enter to continue\nPress Enter to continue\n");
    EXPECT_EQ(first, 'q');
    EXPECT_EQ(second, '\n');
}

TEST(Keyboard, ClosedInputAnswersAtOnce) {
    jsontest::StdinFrom keys("");
    jsontest::FdCapture out(1);
    int answers[3];
    for (int& answer : answers)
        answer = Keyboard::getInstance()->getch();
    out.finish();
    for (int answer : answers)
        EXPECT_EQ(answer, EOF);
}

TEST(Keyboard, OneInstanceForTheProcess) {
    EXPECT_EQ(Keyboard::getInstance(), Keyboard::getInstance());
    EXPECT_NE(dynamic_cast<LinuxKeyboard*>(Keyboard::getInstance()), nullptr);
}

}  // namespace
