#pragma once
// Registers every ui library's windows and hand-overs, in the order the
// program needs (the shared screens and dialogs first). main() and the test of
// the program's commands call it.
void RegisterAllWindows();
