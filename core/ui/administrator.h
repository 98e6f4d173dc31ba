#pragma once
// Actions reserved to administrators ask for the right when they run: the
// operator logged in at that moment counts, not the one who opened the
// window, so a window left open across a change of operator or a lock refuses
// the new operator as the menu does. The main window's commands ask here too.
class QWidget;

// The wording of the refusal: the general one, or that of 公司信息.
enum class RefusalWording { General, CompanyInfo };

// True when the operator logged in is an administrator; otherwise shows the
// refusal (提示) over parent and answers false.
bool RequireAdministrator(QWidget* parent, RefusalWording wording = RefusalWording::General);
