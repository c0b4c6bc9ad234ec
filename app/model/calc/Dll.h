// Loading a shared library by name and looking up its exported functions and variables.
//
// Usage:
//     Dll::TDll lib("Kelvaro_eng");                  // loads Kelvaro_eng.so or throws EDllError
//     auto run = reinterpret_cast<double (*)()>(lib.GetFunc("BURST_mp_BURSTCOUNT"));
//     auto* time = static_cast<int32_t*>(lib.GetVar("VAR")); // throws EDllProcError if missing
// The library stays loaded while the TDll lives; its destructor unloads it (the loader counts
// references, so a second TDll of the same name shares the module and only adds one).
//
// Search order: a name with a '/' is loaded as given. Otherwise a name without an extension gets
// ".so", the search directory (by default the directory of the running program) is tried first
// and then the loader's default search (LD_LIBRARY_PATH, the run path, the system directories).
#pragma once

#include <stdexcept>
#include <string>

namespace Model {

namespace Dll {

// Message templates; "%s" stands for the library or symbol name.
inline constexpr const char* LoadErrorTemplate = "Ошибка загрузки библиотеки: %s";
inline constexpr const char* FuncErrorTemplate = "Ошибка получения адреса функции: %s";
inline constexpr const char* VarErrorTemplate = "Ошибка получения адреса переменной: %s";

// The template with the name in place of "%s".
std::string FormatDllMessage(const char* messageTemplate, const std::string& name);

// A library that cannot be loaded. what() is the templated message only; the loader's own
// explanation (missing file, missing dependency, wrong architecture) is kept in LoaderText so a
// program can show it as a detail.
class EDllError : public std::runtime_error {
public:
    EDllError(const char* messageTemplate, const std::string& failedName,
              std::string loaderText = {});
    std::string FailedName; // the library or symbol name that failed
    std::string LoaderText; // dlerror() text of the failed load; empty for a missing symbol
};

// A function or variable the library does not export.
class EDllProcError : public EDllError {
public:
    using EDllError::EDllError;
};

// Directory of the running program (of /proc/self/exe), without a trailing '/'.
std::string ProgramDir();

class TDll {
public:
    // Loads the library; throws EDllError with the name as given. searchDir replaces the
    // program's directory as the first place looked in (empty: the program's directory).
    explicit TDll(const std::string& name, const std::string& searchDir = {});
    ~TDll();
    TDll(const TDll&) = delete;
    TDll& operator=(const TDll&) = delete;

    // Address of an exported function or variable; throws EDllProcError naming the symbol.
    // Both do the same lookup and differ only in the message.
    void* GetFunc(const std::string& name) const;
    void* GetVar(const std::string& name) const;
    // Address of an optional export, or null: functions an older engine build may lack.
    void* FindSymbol(const std::string& name) const;

    // The file the loader was given for the successful load.
    const std::string& LoadedPath() const { return Path; }

private:
    void* Handle = nullptr;
    std::string Path;
};

} // namespace Dll

} // namespace Model
