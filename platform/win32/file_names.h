// File names between the system's code page 932 text and Linux's UTF-8 names, without loss.
//
// A character that code page 932 cannot hold ("é"), or holds only as another character ("¥"
// would come back as "\"), travels as an escape of five bytes: FD, then four bytes A0..DF that
// carry its code point six bits at a time, highest first. FD is no code page 932 text at all, so
// no real text of a user reads as an escape. To the system every byte of it is a single-byte
// character (none is a lead byte, a delimiter, a dot or a letter), so paths that hold escapes are
// joined, split and compared as any other. Only the platform's file functions resolve them; the
// system sees them as unreadable characters ("・" in a message).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// The Linux (UTF-8) name of a code page 932 file name: Cp932ToUtf8 with the escapes resolved.
std::string LinuxFileName(std::string_view cp932);

// The code page 932 form of a Linux name, escapes where needed; nothing for a name that is not
// UTF-8 (bytes no text can hold, which no escape carries).
std::optional<std::string> SystemFileName(std::string_view utf8);

// A path the program was given (its own folder, the Windows folder) that SystemFileName cannot
// carry: the program says so and ends with code 1, since every file under it would be missed.
[[noreturn]] void StopForUncarriedPath(std::string_view linuxPath);

// Shows what StopForUncarriedPath says (UTF-8) before the program ends; the application layer
// sets a message box here. Empty: standard error.
void SetUncarriedPathReport(std::function<void(const std::string &utf8Message)> report);

} // namespace win32
