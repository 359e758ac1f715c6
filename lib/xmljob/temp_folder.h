// The folder where command files are made: <IORoot>/TEMP.
#pragma once

#include <string>

namespace vok::xmljob {

// Removes every regular file VOK*.tmp (letters compared without regard to case, as the system's
// file names always were): command files an earlier run left behind.
void removeLeftoverCommandFiles(const std::string& tempFolder);

// A new empty file <tempFolder>/VOKxxxx.tmp; "" when none could be made.
std::string makeCommandFile(const std::string& tempFolder);

}  // namespace vok::xmljob
