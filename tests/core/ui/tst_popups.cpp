// The wait and progress popups show their whole text on one line: the label
// is as wide as its text, and the popup widens when the text needs it.
#include "core/ui/popups.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

namespace {
// The text fits its label, the label lies inside the popup with the same
// margin on the right as on the left, and the label keeps one line's height.
void checkFits(const QDialog& popup, const QLabel& label)
{
    QVERIFY2(label.width() >= label.sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(label.width()).arg(label.sizeHint().width())));
    QVERIFY(label.x() > 0);
    QVERIFY2(label.geometry().right() + label.x() <= popup.width() + 1,
             qPrintable(QStringLiteral("label ends at %1, popup %2 wide").arg(label.geometry().right()).arg(popup.width())));
    QCOMPARE(label.height(), 23);
    QVERIFY(popup.width() >= 350);
    QCOMPARE(popup.height(), 150);
}
}   // namespace

class TstPopups : public QObject {
    Q_OBJECT
private slots:
    void waitPopupFitsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("loading") << HintPopup::defaultText();
        QTest::newRow("time sync") << QStringLiteral("正在同步标准时间，请稍候......");
        QTest::newRow("report") << QStringLiteral("正在准备报表，请稍候......");
        QTest::newRow("long") << QStringLiteral("正在检查新版本并下载更新文件，请稍候......");
    }
    void waitPopupFitsItsText()
    {
        QFETCH(QString, text);
        HintPopup popup;
        popup.setText(text);
        popup.showNow();
        QCOMPARE(popup.textLabel->text(), text);
        checkFits(popup, *popup.textLabel);
        // Back to the usual text, back to the usual size.
        popup.setText(HintPopup::defaultText());
        QCOMPARE(popup.width(), 350);
        checkFits(popup, *popup.textLabel);
    }

    void progressPopupFitsItsText()
    {
        ProgressPopup popup;
        popup.setText(QStringLiteral("正在处理Excel，请稍候......正在同步标准时间"));
        popup.showNow();
        checkFits(popup, *popup.textLabel);
        QVERIFY(popup.progressBar->geometry().right() < popup.width());
        QCOMPARE(popup.progressBar->width(), popup.width() - 4);
        popup.setText(ProgressPopup::defaultText());
        QCOMPARE(popup.width(), 350);
        QCOMPARE(popup.progressBar->width(), 346);
    }
};

QTEST_MAIN(TstPopups)
#include "tst_popups.moc"
