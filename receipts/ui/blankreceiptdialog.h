#pragma once
// "打印空白单据": empty receipt forms of a chosen style, in as many copies as asked.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The copies box rule: a whole number of 1 or more, anything else becomes "1";
// more than 9999 becomes 9999.
QString NormalizeCopies(const QString& text);

class BlankReceiptDialog : public QDialog {
    Q_OBJECT
public:
    explicit BlankReceiptDialog(QWidget* parent = nullptr);

    QComboBox* printStyleBox = nullptr;
    QLineEdit* copiesEdit = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* closeButton = nullptr;

    void loadStyles();

public slots:
    void onPrintClicked();
    void onCloseClicked() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
