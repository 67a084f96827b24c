#include "record/console_text.h"

// A terminal takes the bytes as they are.
void showTextOnConsole(std::ostream& /*stream*/, standardStream /*which*/) {}
