#pragma once

namespace fastlic {

/// Makes descriptors 0, 1 and 2 safe before anything else is opened: each one that is closed is
/// given /dev/null, so that no file the program opens later takes its number and receives its
/// messages or its picture. Standard input and output are opened read-only, so that a picture
/// written to a closed standard output still fails with "Bad file descriptor" as it did; standard
/// error is opened for writing and its messages vanish. Returns false, after a line naming
/// program on standard error where it can, when /dev/null cannot be opened.
bool reserveStandardDescriptors(const char* program);

}  // namespace fastlic
