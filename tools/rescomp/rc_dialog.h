// DIALOGEX statements of the resource script, compiled into the DLGTEMPLATEEX layout that
// Windows keeps in RT_DIALOG resources (and that the Win32 stand-in's dialogs read).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "rc_tokens.h"

namespace rc {

// Parses "DIALOGEX x, y, cx, cy ... BEGIN controls END" from tokens[*pos] (just after the
// DIALOGEX keyword) and appends the template's bytes to `binary`.
bool ParseDialog(const std::vector<Token>& tokens, size_t* pos, const std::map<std::string, uint64_t>& defines,
                 std::string* binary, std::string* error);

}  // namespace rc
