/*
 * Builds the top-bar widgets shared by the master lists, closes a window whether or not it sits in
 * an MDI area, wraps list loads in the shared wait popup, and makes the tree node icon. The
 * builders hand back the widgets they create through the pointer arguments.
 */
#include "masterdata/ui/masterutil.h"

#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

void AddQueryRow(QWidget* top, QHBoxLayout* layout, const QStringList& fields, QComboBox** combo, QLineEdit** edit,
                 QPushButton** query)
{
    layout->addWidget(new QLabel(QStringLiteral("字段名："), top));
    *combo = new QComboBox(top);
    (*combo)->setObjectName(QStringLiteral("ComboBox1"));
    (*combo)->addItems(fields);
    (*combo)->setMaxVisibleItems((*combo)->count());
    layout->addWidget(*combo);
    layout->addWidget(new QLabel(QStringLiteral("条件："), top));
    *edit = new QLineEdit(top);
    (*edit)->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(*edit);
    *query = FlatButton(top, "SpeedButton3", QStringLiteral("查询"));
    layout->addWidget(*query);
}

void AddEditButtons(QWidget* parent, QHBoxLayout* layout, QPushButton** add, QPushButton** edit, QPushButton** del,
                    QPushButton** close)
{
    *add = FlatButton(parent, "SpBtAdd", QStringLiteral("新增"));
    *edit = FlatButton(parent, "SpBtEdit", QStringLiteral("修改"));
    *del = FlatButton(parent, "SpBtDelete", QStringLiteral("删除"));
    *close = FlatButton(parent, "SpBtClose", QStringLiteral("退出"));
    for (QPushButton* b : {*add, *edit, *del, *close})
        layout->addWidget(b);
}

void CloseWindowOf(QWidget* w)
{
    if (!w)
        return;
    // A widget inside an MDI area has a QMdiSubWindow as its parent; closing that sub-window
    // removes the frame as well as the widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

WaitPopup::WaitPopup()
{
    // Shown on construction and hidden on destruction, so the popup covers exactly the scope of a
    // WaitPopup object.
    if (AppWaitPopup)
        AppWaitPopup->showNow();
}

WaitPopup::~WaitPopup()
{
    if (AppWaitPopup)
        AppWaitPopup->hide();
}

QIcon TreeNodeIcon()
{
    // Two images are needed, the closed folder and the open one; with fewer, nodes get no icon.
    if (!AppImageLists || AppImageLists->ImgTree.size() < 2)
        return {};
    QIcon icon = AppImageLists->ImgTree.at(0);
    const QIcon selected = AppImageLists->ImgTree.at(1);
    // Each size of the open image becomes the Selected-mode pixmap, so a selected node shows the
    // open folder at any size.
    for (const QSize& s : selected.availableSizes())
        icon.addPixmap(selected.pixmap(s), QIcon::Selected);
    return icon;
}
