#pragma once
// Small helpers shared by the master-data windows.
#include <QIcon>
#include <QString>

class ReportList;
class QWidget;

// Exports a list to Excel (the program's list export).
void ExportListView(ReportList* list);

// The icon of a tree node: the shared closed folder, the open one when the
// node is selected; none when the shared images are not created (tests).
QIcon TreeNodeIcon();

// Closes a window: an MDI child through its sub-window, anything else itself.
void CloseWindowOf(QWidget* w);

// Wait popup around a list load (nothing when the popups are not created, as in tests).
class WaitPopup {
public:
    WaitPopup();
    ~WaitPopup();
    WaitPopup(const WaitPopup&) = delete;
    WaitPopup& operator=(const WaitPopup&) = delete;
};
