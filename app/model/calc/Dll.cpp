#include "model/calc/Dll.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Model {

namespace Dll {

std::string FormatDllMessage(const char* messageTemplate, const std::string& name) {
    std::string text(messageTemplate);
    const auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, name);
    return text;
}

EDllError::EDllError(const char* messageTemplate, const std::string& failedName,
                     std::string loaderText)
    : std::runtime_error(FormatDllMessage(messageTemplate, failedName)), FailedName(failedName),
      LoaderText(std::move(loaderText)) {}

std::string ProgramDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

namespace {

// The loader's text of the last failure, or a fallback when it has none.
std::string LastLoaderText() {
    const char* text = dlerror();
    return text ? std::string(text) : std::string("unknown loader error");
}

} // namespace

TDll::TDll(const std::string& name, const std::string& searchDir) {
    std::string file = name;
    if (name.find('/') == std::string::npos) {
        if (std::filesystem::path(name).extension().empty()) file += ".so";
        // The program's own directory first: the engine builds live beside the program.
        const std::string dir = searchDir.empty() ? ProgramDir() : searchDir;
        const std::string local = dir + "/" + file;
        std::error_code ec;
        if (std::filesystem::exists(local, ec)) {
            Handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
            // A file that is there but does not load is the error to report, not a
            // library of the same name found elsewhere.
            if (!Handle) throw EDllError(LoadErrorTemplate, name, LastLoaderText());
            Path = local;
            return;
        }
    }
    Handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) throw EDllError(LoadErrorTemplate, name, LastLoaderText());
    Path = file;
}

TDll::~TDll() {
    if (Handle) dlclose(Handle);
}

void* TDll::GetFunc(const std::string& name) const {
    void* address = dlsym(Handle, name.c_str());
    if (!address) throw EDllProcError(FuncErrorTemplate, name);
    return address;
}

void* TDll::FindSymbol(const std::string& name) const {
    return dlsym(Handle, name.c_str());
}

void* TDll::GetVar(const std::string& name) const {
    void* address = dlsym(Handle, name.c_str());
    if (!address) throw EDllProcError(VarErrorTemplate, name);
    return address;
}

} // namespace Dll

} // namespace Model
