#include "platform/application.h"
#include "ui/arguments.h"
#include "ui/main.h"
#include "ui/prefs.h"
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    if (!StartArguments(app.arguments()))
        return 2;
    Form1 = new TForm1;
    Preferences = new TPreferences;
    Form1->show();
    return app.exec();
}
