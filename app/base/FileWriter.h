// Writing a file whole or not at all. Every file the program and its tools save (the model, the
// project, graph data, exports, pictures) goes through WriteWholeFile: the new bytes go to a
// temporary file with a short dot-name in the target's directory, every write, fsync and close
// is checked, and only then is the temporary renamed over the target. On any failure the old
// file keeps its bytes and the temporary file is removed.
//
//     const std::string bytes = ...everything the file is to hold...;
//     if (const TFileWriteResult r = WriteWholeFile(path, bytes); !r)
//         show(WriteFailureText("Не удалось записать файл", path, r));
//
// The temporary file is named after its writer, ".kv-<host>-<pid>-<start>-XXXXXX" (the process's
// start time tells a reused process id), so that a name of up to 255 bytes can still be saved
// and two writers in one directory never meet. A writer killed during a save leaves its
// temporary file behind; the next save in that directory removes every such file whose writer
// is gone (this host, and no process of that id or one with another start time). Files of live
// writers, of other hosts, and any name not of exactly this form stay. A symbolic link is written
// through: its target gets the new bytes, the link stays. An existing file keeps its mode bits; a
// new one gets the mode a plain create would give (0666 less the umask).
#pragma once

#include <string>
#include <string_view>

namespace Base {

// What became of a write: success, or the reason it failed. A system failure carries its error
// number and the system's text for it ("No space left on device").
class TFileWriteResult {
public:
    TFileWriteResult() = default; // success
    static TFileWriteResult SystemError(int errorNumber);
    // A failure the system did not report, e.g. an encoder that gave up before any byte was
    // written.
    static TFileWriteResult Failure(std::string reason);

    bool Ok() const { return Success; }
    explicit operator bool() const { return Success; }
    int ErrorNumber() const { return SystemErrorNumber; }    // 0 when Ok or not a system error
    const std::string& Reason() const { return SystemText; } // empty when Ok

private:
    bool Success = true;
    int SystemErrorNumber = 0;
    std::string SystemText;
};

// Replaces the content of path (or creates the file) with bytes, as described above.
TFileWriteResult WriteWholeFile(const std::string& path, std::string_view bytes);

// The message shown for a failed write: "<message>\n<path>\n<reason>".
std::string WriteFailureText(std::string_view message, std::string_view path,
                             const TFileWriteResult& result);

// Writes all of bytes to an open file descriptor, going on after interrupted and short writes.
// False with errno set when the system refused a byte (a write of nothing counts as EIO).
bool WriteAll(int fd, std::string_view bytes);

// The prefix of the temporary files WriteWholeFile leaves only while it writes.
inline constexpr const char* WriteTempPrefix = ".kv-";

// The mkstemp template of a temporary file of this process in dir (ends in "XXXXXX"). Other
// writers of whole files (the project lock) take it too, so their leftovers are removed alike.
std::string WriteTempTemplate(const std::string& dir);

// Removes the temporary files in dir whose writer is gone, as a save does; returns how many.
int RemoveOrphanedTemps(const std::string& dir);

} // namespace Base
