#pragma once
#include <QDialog>
class TPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TPreferences(QWidget *parent = nullptr);
};
extern TPreferences *Preferences;
