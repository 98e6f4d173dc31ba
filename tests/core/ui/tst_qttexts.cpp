// Qt's own texts in Chinese: the buttons of a message box read "确定".
#include "core/startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TstQtTexts : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtonsAreChinese()
    {
        QVERIFY2(InstallQtChineseTexts(qApp), "Qt's Chinese translations are not installed (scripts/deps.sh)");
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("已保存"), QMessageBox::Ok | QMessageBox::Cancel);
        box.show();
        QStringList texts;
        for (QAbstractButton* b : box.buttons())
            texts << b->text().remove(QLatin1Char('&'));
        QVERIFY2(texts.contains(QStringLiteral("确定")), qPrintable(texts.join(QLatin1Char(','))));
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(QLatin1Char(','))));
    }
};

QTEST_MAIN(TstQtTexts)
#include "tst_qttexts.moc"
