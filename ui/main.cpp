#include "ui/main.h"
TForm1 *Form1 = nullptr;
TUniverse *Universe = nullptr;
PPlanet ActivePlanet = nullptr;
TForm1::TForm1() {}
