#pragma once
// The program folder taken by this copy of the program before anything in it is read or
// written.
#include "platform/app_paths.h"
#include "platform/instance_lock.h"
#include "platform/prompter.h"

#include <memory>

namespace zel {

// The folder's lock, held while the returned object lives; null when another copy is
// using the folder, which the user has then been told (nothing may be read or written:
// the program ends). A folder where no lock can be taken (a file system without locks)
// does not stop the program: that is written to the error output.
std::unique_ptr<InstanceLock> claimProgramFolder(const AppPaths& paths, Prompter& prompter);

// What a second copy says, naming the folder.
QString folderInUseText(const QString& folder);

} // namespace zel
