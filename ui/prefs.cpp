#include "ui/prefs.h"
TPreferences *Preferences = nullptr;
TPreferences::TPreferences(QWidget *parent) : QDialog(parent) {}
