// zolt-quillon: the tool for real converters.
#include "app/application.h"

int main(int argc, char** argv) { return qelgui::RunApplication(argc, argv); }
