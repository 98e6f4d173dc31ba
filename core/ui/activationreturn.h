#pragma once
// Once a dialog, a box or a window with an owner closes, the window under it
// takes the keyboard again.
// Window managers usually hand the activation back to the window a dialog
// belonged to, but not every window system does; without it, the focus field
// that the code set after the dialog (the field a message was about, the list
// a record dialog came from) shows the caret and gets no keys, and Alt
// shortcuts do nothing. Installed once on the application by RegisterCoreWindows;
// calling it again does nothing.
void ReturnActivationAfterDialogs();
