#pragma once

#include <ostream>

enum class standardStream { output, errors };

// From now on, where the standard stream called which is a console, what
// goes to stream shows there as the characters its UTF-8 spells: Windows
// takes a console's text through its wide-character call, and would show
// the bytes in the console's code page. To a file or a pipe the bytes go as
// they are, on every platform.
void showTextOnConsole(std::ostream& stream, standardStream which);
