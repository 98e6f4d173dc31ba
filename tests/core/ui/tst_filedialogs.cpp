// The real file dialog of the program's dialog services: given a file's path
// (as 备份数据库 gives its offered backup name in the program folder), it opens
// in that file's folder with the name filled in, whatever the current
// directory is, and answers the path the operator accepts.
#include "core/ui/dialogservices.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void saveDialogOpensInTheGivenFilesFolder()
    {
        QTemporaryDir program, elsewhere;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QString shownFolder, shownName;
        bool seen = false;
        // Read the dialog once it is up, then accept it as it stands.
        std::function<void()> look = [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                    dialog = d;
            if (!dialog) {
                QTimer::singleShot(20, look);
                return;
            }
            seen = true;
            shownFolder = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                shownName = edit->text();
            QMetaObject::invokeMethod(dialog, "accept");
        };
        QTimer::singleShot(0, look);
        const QString chosen = DialogUiServices().saveFileName(nullptr, QStringLiteral("备份数据库"),
                                                               program.path() + QStringLiteral("/2026-12-13_data.bak"),
                                                               QStringLiteral("*.bak (*.bak *.BAK)"));
        QDir::setCurrent(before);
        QVERIFY(seen);
        QCOMPARE(shownFolder, QDir(program.path()).absolutePath());
        QCOMPARE(shownName, QStringLiteral("2026-12-13_data.bak"));
        QCOMPARE(QFileInfo(chosen).absoluteFilePath(), QDir(program.path()).absoluteFilePath(QStringLiteral("2026-12-13_data.bak")));
    }
};

QTEST_MAIN(TstFileDialogs)
#include "tst_filedialogs.moc"
