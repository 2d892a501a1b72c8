// Compiled by the tests with CP437_TEXT set: a text that code page 437 can
// hold must compile, any other must stop the build.
#include "frame/cp437.h"

constexpr quantomat::cp437_text kText{CP437_TEXT};

int main() { return static_cast<int>(kText.size()) > 0 ? 0 : 1; }
