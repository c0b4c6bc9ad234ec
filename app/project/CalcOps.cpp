#include "project/CalcOps.h"

#include "project/Trash.h"
#include "project/calcdir/CountDir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Project {

namespace {

constexpr const char* WarningCaption = "Предупреждение!";

bool IsSingleName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Renames without ever replacing an existing entry. renameat2 with RENAME_NOREPLACE makes the
// check and the rename one step; a file system without it (EINVAL) gets a check and a plain
// rename, which leaves a short window in which a directory made by another program under the
// new name could be replaced: only an empty one, since rename(2) refuses to replace a
// directory with content.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(to), ec))) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

TRenameOutcome NameExists(const std::string& newName) {
    TRenameOutcome out;
    out.Result = TRenameResult::NameExists;
    out.Message = "Совпадение имен!";
    out.Caption = WarningCaption;
    out.LogLine = "Название: " + newName + " уже существует!";
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The rename-failed message with the directory and the system's reason. Only a directory the
// system calls busy is said to be held by another application.
std::string RenameFailedText(const std::string& from, int error) {
    const std::string head = error == EBUSY
                                 ? "Переимнование не удалось! \nКаталог с расчетом занят другим "
                                   "приложением. \nЗактройте все приложения использующие каталог с "
                                   "расчетом и повторите попытку. "
                                 : "Переимнование не удалось!";
    return head + "\n" + from + "\n" + std::strerror(error);
}

} // namespace

bool IsValidCalcName(const std::string& name) {
    // A name that neither begins nor ends with a blank is not blank after trimming either.
    return !name.empty() && name.front() != '.' && !IsBlank(name.front()) && name.back() != '.' &&
           !IsBlank(name.back());
}

TRenameOutcome RenameCalc(const std::string& projectDir, const std::string& oldName,
                          const std::string& newName, bool running) {
    TRenameOutcome out;
    if (running) {
        // The engine writes into this directory: it keeps its name until the run ends.
        out.Result = TRenameResult::Running;
        return out;
    }
    // Only the new name is checked: the project's own path may hold any character.
    if (newName.find_first_of(ForbiddenCalcChars) != std::string::npos) {
        out.Result = TRenameResult::ForbiddenChars;
        out.Message = std::string("Недопустимые символы: ") + ForbiddenCalcChars;
        out.Caption = WarningCaption;
        return out;
    }
    // A hidden name would vanish from the list; blanks at the ends cannot be told apart there.
    if (!IsValidCalcName(newName) || !IsSingleName(newName)) {
        out.Result = TRenameResult::InvalidName;
        out.Message = InvalidCalcNameText;
        out.Caption = WarningCaption;
        return out;
    }
    if (newName == oldName) {
        out.Result = TRenameResult::Unchanged;
        return out;
    }
    const fs::path dir(projectDir);
    const std::string from = (dir / oldName).string();
    const std::string to = (dir / newName).string();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(to), ec))) return NameExists(newName);

    const int error = IsSingleName(oldName) ? RenameNoReplace(from, to) : EINVAL;
    if (error == EEXIST || error == ENOTEMPTY) return NameExists(newName);
    if (error != 0) {
        out.Result = TRenameResult::Failed;
        out.Message = RenameFailedText(from, error);
        out.Caption = WarningCaption;
        out.LogLine = "Переимнование не удалось!";
        out.SystemError = std::strerror(error);
        return out;
    }
    out.Result = TRenameResult::Renamed;
    out.LogLine = "Расчет: " + oldName + " переименован в: " + newName;
    out.NewResDir = (dir / newName / Results::ResultDirName).string();
    return out;
}

std::string DeleteCalcQuestion(const std::string& name) {
    return "Удалить расчет " + name + "?\nКаталог расчета будет перемещен в корзину.";
}

TDeleteOutcome DeleteCalc(const std::string& projectDir, const std::string& name, bool running,
                          TDeleteMode mode) {
    TDeleteOutcome out;
    out.Caption = "Ошибка!";
    if (running) {
        out.Result = TDeleteResult::Running;
        out.Message = "Расчет " + name + " выполняется и не может быть удален!";
        out.Caption = WarningCaption;
        out.LogLine = "Расчет: " + name + " не удален";
        return out;
    }
    const fs::path target = fs::path(projectDir) / name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (!IsSingleName(name) || (fs::exists(status) && !fs::is_directory(status))) {
        out.Result = TDeleteResult::InvalidName;
        out.Message = "Каталог расчета " + name + " не найден!";
        out.LogLine = "Расчет: " + name + " не удален";
        return out;
    }
    if (!fs::exists(status)) {
        out.Result = TDeleteResult::Missing;
        out.LogLine = "Расчет: " + name + " не найден";
        return out;
    }
    if (mode == TDeleteMode::ToTrash) {
        const TTrashOutcome t = MoveToTrash(target.string());
        out.Caption.clear();
        if (!t.Moved) {
            out.Result = TDeleteResult::TrashUnavailable;
            out.SystemError = t.Error;
            return out;
        }
        out.Result = TDeleteResult::Trashed;
        out.LogLine = "Расчет: " + name + " перемещен в корзину";
        return out;
    }
    // remove_all removes a symbolic link as a link: a link inside the calculation to a
    // directory elsewhere never takes that directory with it.
    fs::remove_all(target, ec);
    if (ec) {
        out.Result = TDeleteResult::Failed;
        out.Message = "Расчет " + name + " удалить не удалось!\n" + ec.message();
        out.LogLine = "Расчет: " + name + " удален не полностью";
        return out;
    }
    out.Result = TDeleteResult::Deleted;
    out.Message.clear();
    out.Caption.clear();
    out.LogLine = "Расчет: " + name + " удален";
    return out;
}

} // namespace Project
