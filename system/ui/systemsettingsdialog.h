#pragma once
// 系统设置: the function settings and the numbering rules, edited on copies of
// their rows. A value is corrected the moment it is entered (system/systemsettings.h);
// 保存 writes every row in one short transaction, any other way out discards
// the edits.
#include "system/systemsettings.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTableWidget;

class SystemSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SystemSettingsDialog(QWidget* parent = nullptr);

    QTabWidget* pages = nullptr;             // PageControl1
    QTableWidget* settingsGrid = nullptr;    // DBGrid1: 功能配置
    QTableWidget* numberingGrid = nullptr;   // DBGrid2: 编号配置
    QPushButton* saveButton = nullptr;       // BitBtn4: 保存(&S)
    QPushButton* closeButton = nullptr;      // BitBtn1: 退出(&C)

    const QList<AccountSetting>& settings() const { return m_settings; }
    const QList<NumberingRuleSettings>& rules() const { return m_rules; }
    // Puts a value into a function setting as typing it would (corrected).
    void setSettingValue(int row, const QString& value);
    // The ellipsis button of the value cell: the input box "输入值".
    void askSettingValue(int row);
    void onSaveClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void showSetting(int row);
    void showRule(int row);
    void settingEdited(int row, int column);
    void ruleEdited(int row, int column);
    void settingDoubleClicked(int row, int column);
    void ruleDoubleClicked(int row, int column);

    QList<AccountSetting> m_settings;
    QList<NumberingRuleSettings> m_rules;
    bool m_loaded = false;
    bool m_filling = false;
};
