// terramolder: the editor. Everything is in platform/qt/ (editor_start.h), so that the tests
// link the windows without this program.
#include "platform/qt/editor_start.h"

int main(int argc, char** argv) { return terra::qt::RunEditor(argc, argv); }
