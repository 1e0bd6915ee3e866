#pragma once
#include "core/universe.h"
#include <QWidget>
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
};
extern TForm1 *Form1;
extern TUniverse *Universe;
extern PPlanet ActivePlanet;
